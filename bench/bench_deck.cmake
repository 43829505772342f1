# The deck benchmark races the keylock stretcher against SoundTouch and Rubber Band, used as
# black-box libraries at the same tempo ratio.
pkg_check_modules(QUIBE_STRETCH_REFERENCES REQUIRED IMPORTED_TARGET soundtouch rubberband)
target_link_libraries(${name} PRIVATE PkgConfig::QUIBE_STRETCH_REFERENCES)
