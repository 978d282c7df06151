# Warnings used for every target of the project. (-Wnull-dereference is left out: with GCC 12
# at -O2 it reports false positives inside the standard library headers.)
add_library(orvela_warnings INTERFACE)
target_compile_options(orvela_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wformat=2>)
