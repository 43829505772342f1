#pragma once

#include "app/ProcessorFixture.h"
#include "catalogue/BeatportView.h"
#include "catalogue/CatalogueRig.h"
#include "catalogue/SecretStore.h"
#include "support/FakeCatalogueServer.h"
#include "support/MemorySecretStore.h"
#include "support/MouseEvents.h"
#include "support/RecordingPresenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zuv::test
{
/** A catalogue view over a real processor whose catalogue client talks to a fake server (plain
    http to loopback), with the secret store in memory and a recording presenter. The view is
    1200 x 340 and visible, without a window; every status it reports is kept in order. */
class BeatportViewTest : public ProcessorFixture
{
protected:
    using Reply = FakeCatalogueServer::Reply;
    using Kind = RecordingPresenter::Shown::Kind;

    void SetUp() override
    {
        ProcessorFixture::SetUp();
        server.reply (kTokenPath, Reply::json (tokenReply ("dummy-token-1", R"(,"expires_in":3600)")));
        server.reply (kSearchPath, Reply::json (tracksJson ({ 1, 2 })));

        beatport::Client::Options options;
        options.baseUrl = server.url ("/v4");
        options.allowPlainHttpToLoopbackForTests = true;
        processor.reset();
        processor = std::make_unique<QuibeProcessor> (options);

        presenter = std::make_unique<RecordingPresenter>();
        view = std::make_unique<BeatportView> (*processor);
        view->setSize (1200, 340);
        view->setVisible (true);
        view->onStatus = [this] { statuses.push_back (view->status); };
    }

    void TearDown() override
    {
        view.reset();
        presenter.reset();
        ProcessorFixture::TearDown();
    }

    /** A search reply with these ids: "Track <id>" by "Artist <id>", each with a WAV clip on the
        server, except where the id is listed in noClip. */
    std::string tracksJson (const std::vector<int>& ids, const std::vector<int>& noClip = {}) const
    {
        std::string json = R"({"results":[)";
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const auto id = std::to_string (ids[i]);
            json += (i > 0 ? "," : "") + std::string (R"({"id":)") + id + R"(,"name":"Track )" + id
                    + R"(","artists":[{"name":"Artist )" + id + "\"}]";
            if (std::find (noClip.begin(), noClip.end(), ids[i]) == noClip.end())
                json += R"(,"sample_url":")" + server.url ("/clips/" + id + ".wav") + "\"";
            json += "}";
        }
        return json + "]}";
    }

    /** Serves a short WAV clip for the id; held until server.release() when asked. */
    void serveClip (int id, bool hold = false)
    {
        const auto wav = shortWav ("served-" + juce::String (id) + ".wav");
        juce::MemoryBlock bytes;
        ASSERT_TRUE (wav.loadFileAsData (bytes));
        Reply reply;
        reply.body.assign ((const char*) bytes.getData(), bytes.getSize());
        reply.headers = { { "Content-Type", "audio/wav" } };
        reply.hold = hold;
        server.reply ("/clips/" + std::to_string (id) + ".wav", reply);
    }

    /** The client signs in with a dummy token of the user's, so searches need no sign-in. */
    void useToken() { processor->catalogue.setCredentials (userToken()); }

    /** Searches and waits for the result. */
    void searchAndWait (const juce::String& query)
    {
        const auto before = statuses.size();
        view->search (query);
        ASSERT_TRUE (pumpUntil ([&] { return ! view->searching && statuses.size() > before; }, 20000));
    }

    size_t searches() const { return server.requestsTo (kSearchPath).size(); }

    /** A mouse event on the table at a row's cell, with these modifiers (buttons included). */
    juce::MouseEvent cellEvent (int row, int columnId, juce::ModifierKeys mods)
    {
        auto& t = view->table;
        return mouseEvent (t, t.getCellPosition (columnId, row, true).getCentre().toFloat(), mods);
    }

    static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys right() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    static juce::ModifierKeys ctrlLeft()
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    }

    FakeCatalogueServer server;
    MemorySecretStore store;
    beatport::ScopedSecretStore useStore { store };
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<BeatportView> view;
    std::vector<juce::String> statuses;
};
} // namespace zuv::test
