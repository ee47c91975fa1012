# ORV_SANITIZE=address,undefined or thread: instrument every target of the tree.
if(ORV_SANITIZE)
  set(_orv_san_flags -fsanitize=${ORV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_orv_san_flags})
  add_link_options(-fsanitize=${ORV_SANITIZE})
endif()
