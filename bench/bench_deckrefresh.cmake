# The deck refresh benchmark loads real tracks through the loader pool, whose results come back on
# the message loop: it pumps that loop with the tests' helper.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/MessagePump.cpp)
