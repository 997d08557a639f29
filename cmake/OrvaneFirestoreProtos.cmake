# The hosted document service's gRPC interface (google.firestore.v1). Its
# protocol definitions come from the npm package @google-cloud/firestore,
# fetched by the project's script (pinned version and checksum) into the
# build folder; protoc and Debian's gRPC plugin generate the C++ into a
# static library of its own: generated code is not ours to warn about, and
# it stays out of the unity batches. Nothing generated is kept in the source
# tree.

# orvane_firestore_protos(<target>): builds the library and links it into
# <target> alone; those that link <target> see the generated headers and
# reach the messages through it (a second copy of the generated code in one
# process would register every message twice).
function(orvane_firestore_protos target)
  find_package(Protobuf REQUIRED)
  find_package(gRPC CONFIG REQUIRED)
  set(dir ${CMAKE_BINARY_DIR}/firestore)
  set(protos ${dir}/protos/package/build/protos)
  set(gen ${dir}/generated)
  set(fetch ${CMAKE_SOURCE_DIR}/scripts/firestore/fetch_firestore_protos.sh)
  set(names
    google/firestore/v1/aggregation_result google/firestore/v1/bloom_filter google/firestore/v1/common
    google/firestore/v1/document google/firestore/v1/explain_stats google/firestore/v1/firestore
    google/firestore/v1/pipeline google/firestore/v1/query google/firestore/v1/query_profile
    google/firestore/v1/write google/api/annotations google/api/client google/api/field_behavior
    google/api/http google/api/launch_stage google/api/routing google/rpc/status google/type/latlng)
  set(proto_files "")
  set(sources "")
  foreach(name ${names})
    list(APPEND proto_files ${protos}/${name}.proto)
    list(APPEND sources ${gen}/${name}.pb.cc ${gen}/${name}.pb.h)
  endforeach()
  list(APPEND sources ${gen}/google/firestore/v1/firestore.grpc.pb.cc ${gen}/google/firestore/v1/firestore.grpc.pb.h)

  add_custom_command(OUTPUT ${proto_files}
    COMMAND bash ${fetch} ${dir}/protos
    DEPENDS ${fetch}
    COMMENT "Fetching the document service's protocol definitions (npm @google-cloud/firestore)"
    VERBATIM)
  # The well-known google/protobuf files are the system protobuf's.
  add_custom_command(OUTPUT ${sources}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}
    COMMAND protobuf::protoc -I ${protos} -I ${Protobuf_INCLUDE_DIRS} --cpp_out=${gen} ${proto_files}
    COMMAND protobuf::protoc -I ${protos} -I ${Protobuf_INCLUDE_DIRS} --grpc_out=${gen}
      --plugin=protoc-gen-grpc=$<TARGET_FILE:gRPC::grpc_cpp_plugin> ${protos}/google/firestore/v1/firestore.proto
    DEPENDS ${proto_files} protobuf::protoc gRPC::grpc_cpp_plugin
    COMMENT "Generating the document service's gRPC interface"
    VERBATIM)

  add_library(orvane_firestore_protos STATIC ${sources})
  set_target_properties(orvane_firestore_protos PROPERTIES UNITY_BUILD OFF POSITION_INDEPENDENT_CODE ON)
  target_compile_options(orvane_firestore_protos PRIVATE -w)
  # SYSTEM: our own code includes the generated headers under its warnings.
  target_include_directories(orvane_firestore_protos SYSTEM PUBLIC ${gen})
  target_link_libraries(orvane_firestore_protos PUBLIC protobuf::libprotobuf gRPC::grpc++)

  # Link only: the packages' compile options (-pthread through their thread
  # targets) would not match the shared precompiled header. Their headers
  # are in the system's include folder.
  # Whole: <target> is the one holder of the generated code, also for the
  # programs that link it.
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" $<TARGET_FILE:orvane_firestore_protos>
    "LINKER:--no-whole-archive")
  target_link_libraries(${target} PRIVATE $<LINK_ONLY:orvane_firestore_protos>)
  target_include_directories(${target} SYSTEM PUBLIC ${gen})
  target_link_libraries(${target} PUBLIC $<LINK_ONLY:protobuf::libprotobuf> $<LINK_ONLY:gRPC::grpc++>)
  add_dependencies(${target} orvane_firestore_protos)
endfunction()
