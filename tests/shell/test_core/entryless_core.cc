// A stand-in for libtokbell_core.so that exports its interface table with every entry point left empty.
#include "tokbell_engine/tb_export.h"
#include "tokbell_engine/tb_library.h"

extern "C" TB_EXPORT const TbLibraryInterface* tokbell_library_interface(void) {
  static const TbLibraryInterface table = [] {
    TbLibraryInterface empty{};
    empty.version = TB_LIBRARY_INTERFACE_VERSION;
    return empty;
  }();
  return &table;
}
