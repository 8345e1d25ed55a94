# The file service delivering one file to its client on a fake clock at 0 and 20 % loss, against
# its ceiling of 1024 bytes per 6 ms.
zq_benchmark(fileservice_bench bench_fileservice.cpp DEPS net)
