# _httpUrl reading 64 MiB from a loopback server in 64 KB reads, against libcurl writing the same
# body to memory.
find_package(CURL REQUIRED)
zq_benchmark(httpurl_bench bench_httpurl.cpp DEPS net CURL::libcurl)
