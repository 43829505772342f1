# The app: JUCE's standalone plugin holder owns the audio device, the MIDI
# inputs, the main window and "Quibe.settings". The target holds only the
# entry file and the device host over the holder; the rest comes from quibe_core.
juce_add_plugin(Quibe
    PRODUCT_NAME "Quibe"
    COMPANY_NAME "Qorvex"
    BUNDLE_ID "com.qorvex.quibe"
    PLUGIN_MANUFACTURER_CODE Qorv
    PLUGIN_CODE Quib
    FORMATS Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(Quibe PRIVATE ${PROJECT_SOURCE_DIR}/src/app/StandaloneApp.cpp
                             ${PROJECT_SOURCE_DIR}/src/app/StandaloneDeviceHost.cpp)

# Our own application class keeps the settings file in the support folder.
target_compile_definitions(Quibe PUBLIC JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_link_libraries(Quibe PUBLIC quibe_core)
