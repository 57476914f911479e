/* The engine's whole public C API, for the shell and the native plugins. */
#pragma once

#include "tokbell_engine/tb_export.h"
#include "tokbell_engine/tb_messenger.h"
#include "tokbell_engine/tb_plugin_registrar.h"
#include "tokbell_engine/tb_plugin_registry.h"
#include "tokbell_engine/tb_project.h"
#include "tokbell_engine/tb_view.h"
