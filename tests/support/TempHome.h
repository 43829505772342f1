#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zuv::test
{
/** Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for its lifetime and restores
    them afterwards, so nothing touches the real user folders. */
class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();

    const std::filesystem::path& home() const noexcept { return root; }
    /** What the app sees as its support folder (XDG_CONFIG_HOME). */
    std::filesystem::path config() const { return root / ".config"; }

private:
    std::filesystem::path root;
    std::string oldHome, oldXdg;
    bool hadHome = false, hadXdg = false;
};

/** Fixture: every test runs with its own temporary HOME. */
class TempHomeTest : public ::testing::Test
{
protected:
    ScopedTempHome tempHome;
};

/** A fresh empty folder, removed again when the object goes. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const noexcept { return root; }

private:
    std::filesystem::path root;
};

/** Sets HOME and XDG_CONFIG_HOME to a fresh folder for the whole test program (the test main
    calls it before anything else runs). */
void isolateHomeForProcess();
} // namespace zuv::test
