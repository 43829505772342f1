# System libraries. Debian's JUCE ships no bundled codecs, so the framework's
# FLAC and Ogg Vorbis readers link the system ones.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(QUIBE_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg zlib libcurl)
# The system decoder on Linux: compressed containers (MP3, AAC/M4A, CAF) through FFmpeg.
pkg_check_modules(QUIBE_FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswresample)
pkg_check_modules(QUIBE_AUDIO_SYSTEM REQUIRED IMPORTED_TARGET alsa jack freetype2 fontconfig libpng libjpeg)
# The catalogue credentials live in the desktop keyring (the Secret Service, through libsecret).
# Without it the app keeps no credentials between launches.
option(QUIBE_WITH_LIBSECRET "Keep the catalogue credentials in the Secret Service keyring (libsecret)" ON)
if(QUIBE_WITH_LIBSECRET)
    pkg_check_modules(QUIBE_LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
endif()
