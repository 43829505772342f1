# The deck panel benchmark loads a real track through the loader pool, whose result comes back on
# the message loop: it pumps that loop with the tests' helper.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/MessagePump.cpp)
