# Links the sync library alone, so the tool runs without the app's framework.
target_link_libraries(${name} PRIVATE brq)
