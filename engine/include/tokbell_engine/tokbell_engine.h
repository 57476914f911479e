/* The engine's whole public C API, for the shell and the native plugins. */
#pragma once

#include "tb_export.h"
#include "tb_messenger.h"
#include "tb_plugin_registrar.h"
#include "tb_plugin_registry.h"
#include "tb_project.h"
#include "tb_view.h"
