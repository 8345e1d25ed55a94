# Reliable ordered delivery of 1,000-byte messages between two UDP layers on loopback, through
# the socket shim at 0, 1, 3, 10 and 30 % loss and straight on the system sockets, against ENet
# under the same loss.
find_path(ENET_INCLUDE_DIR enet/enet.h)
find_library(ENET_LIBRARY enet)
if(ENET_INCLUDE_DIR AND ENET_LIBRARY)
  zq_benchmark(net_bench net_bench.cpp DEPS net ${ENET_LIBRARY})
  target_include_directories(net_bench PRIVATE ${ENET_INCLUDE_DIR})
else()
  message(STATUS "ENet not found (Debian: libenet-dev): net_bench is not built")
endif()
