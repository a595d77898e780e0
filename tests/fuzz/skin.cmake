# The skin description parser and the zip reader are plain C++ over libzip,
# so the fuzzer builds them without Qt.
pkg_check_modules(FUZZ_LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_executable(fuzz_skin ${CMAKE_CURRENT_LIST_DIR}/SkinFuzzer.cpp
    ${PROJECT_SOURCE_DIR}/src/gui/skinfile/model/SkinModel.cpp
    ${PROJECT_SOURCE_DIR}/src/gui/skinfile/model/SkinParser.cpp
    ${PROJECT_SOURCE_DIR}/src/gui/skinfile/model/SkinArchive.cpp)
target_include_directories(fuzz_skin PRIVATE ${PROJECT_SOURCE_DIR}/src/gui)
target_link_libraries(fuzz_skin PRIVATE PkgConfig::FUZZ_LIBZIP varnel_base)
target_link_options(fuzz_skin PRIVATE -fsanitize=fuzzer)

# Seeds: a description using every kind and key, and the same as a skin file.
set(skin_seeds "${PROJECT_BINARY_DIR}/seeds/fuzz_skin")
file(MAKE_DIRECTORY "${skin_seeds}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/SkinSeed.ini "${skin_seeds}/seed.ini" COPYONLY)
execute_process(COMMAND python3 -c [=[
import sys, zipfile, struct, zlib
def png(w, h):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + b"\0\0\0\xff" * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
with zipfile.ZipFile(sys.argv[2], "w") as z:
    z.write(sys.argv[1], "skin.ini")
    for name in ("back.png", "n.png", "h.png", "bar.png"):
        z.writestr(name, png(2, 2))
    z.writestr("back@2x.png", png(4, 4))
]=] "${CMAKE_CURRENT_LIST_DIR}/SkinSeed.ini" "${skin_seeds}/seed.dll")
