# Every dependency comes from the distribution's packages (see scripts/packages-debian.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core)
if(DRAVIK_BUILD_APP)
  find_package(Qt6 REQUIRED COMPONENTS Gui Widgets Network PrintSupport)
endif()
if(DRAVIK_BUILD_TESTS AND DRAVIK_BUILD_APP)
  find_package(Qt6 REQUIRED COMPONENTS Test)
endif()

# The thread-safe LibRaw build: several decoders run on different threads at once.
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
# Exiv2 reads the camera's EXIF tags from the RAW files and writes them into JPEG and TIFF files;
# lcms2 makes the sRGB profile the written pictures carry.
pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
find_package(ZLIB REQUIRED)
find_path(STB_INCLUDE_DIR stb_image_resize.h PATH_SUFFIXES stb)

if(DRAVIK_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(DRAVIK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
