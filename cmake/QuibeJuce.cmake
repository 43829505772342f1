# quibe_juce: the one static library that compiles JUCE's modules. Everything
# else sees only the module headers and the settings below, so JUCE is
# compiled once per configuration however many executables link it.
set(QUIBE_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
    juce_audio_utils juce_dsp)

add_library(quibe_juce STATIC)

set(quibe_juce_module_defs JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 LINUX=$<BOOL:${UNIX}>)
foreach(module IN LISTS QUIBE_JUCE_MODULES)
    # Linking the module's interface target privately adds its sources here, and only here.
    target_link_libraries(quibe_juce PRIVATE juce::${module})
    list(APPEND quibe_juce_module_defs JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

target_include_directories(quibe_juce PUBLIC $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)

# The framework's configuration: the same for every consumer, or headers and
# compiled modules would disagree about class layouts.
target_compile_definitions(quibe_juce
    PUBLIC
        ${quibe_juce_module_defs}
        $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_USE_XRANDR=1
        JUCE_USE_XINERAMA=1
        JUCE_USE_XCURSOR=1
        JUCE_USE_XSHM=1
        JUCE_USE_XRENDER=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_PLUGINHOST_VST3=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
    PRIVATE
        # The app is JUCE's standalone plugin holder; the window code must know.
        JucePlugin_Build_Standalone=1
        JUCE_STANDALONE_APPLICATION=1
        # JACK lists our ports as "Quibe:out_1".. in patchbays and jack_lsp, not "JUCEJack:".
        JUCE_JACK_CLIENT_NAME="Quibe")

target_link_libraries(quibe_juce
    PUBLIC
        PkgConfig::QUIBE_CODECS
        PkgConfig::QUIBE_AUDIO_SYSTEM
        Threads::Threads
        ${CMAKE_DL_LIBS}
        rt)

# JUCE's own sources are not ours to warn about.
target_compile_options(quibe_juce PRIVATE -w)
