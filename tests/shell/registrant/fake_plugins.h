// Two plugins that only record when they register, and when their registrar goes away.
#pragma once

#include <string>
#include <vector>

#include "tokbell_engine/tb_plugin_registrar.h"

namespace tbtest {
// Everything the fake plugins and the fake registry saw, in order.
std::vector<std::string>& registrantJournal();
}  // namespace tbtest

void fake_first_register_with_registrar(TbPluginRegistrar* registrar);
void fake_second_register_with_registrar(TbPluginRegistrar* registrar);
