# AddressSanitizer and UndefinedBehaviorSanitizer, switched on by ORVELA_SANITIZE.
if(ORVELA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# libFuzzer builds (clang): every target gets coverage instrumentation and AddressSanitizer.
if(ORVELA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()
