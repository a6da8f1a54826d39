# Benchmarks: every bench/*_bench.cc is a Google Benchmark program; not built
# by default (cmake --build build --target benchmarks).
find_package(benchmark QUIET)
if(benchmark_FOUND)
  file(GLOB bench_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cc)
  add_custom_target(benchmarks)
  foreach(src IN LISTS bench_sources)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} EXCLUDE_FROM_ALL ${src})
    target_link_libraries(${name} PRIVATE folio benchmark::benchmark)
    add_dependencies(benchmarks ${name})
  endforeach()
endif()
