# System libraries. Debian's JUCE ships no bundled codecs, so the framework's
# FLAC and Ogg Vorbis readers link the system ones.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(QUIBE_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg zlib libcurl)
pkg_check_modules(QUIBE_AUDIO_SYSTEM REQUIRED IMPORTED_TARGET alsa jack freetype2 fontconfig libpng libjpeg)
