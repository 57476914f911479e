// clang-format off
/*
 * The native audio plugin: GStreamer players behind the channel "tokbell/audio".
 *
 * Implements, one player per id:
 *   - a sound from the asset bundle ("<asset dir>/assets/<path>"), prerolled when it is set
 *   - play once or loop
 *   - resume: goes on while playing, starts an ended sound over
 *   - stop: rewinds
 *   - every call answered; failures (missing file, missing decoder, no device) become error replies,
 *     never a crash
 *   - TOKBELL_AUDIO_SINK may name another sink (e.g. "fakesink sync=true")
 */
// clang-format on
#pragma once

#include "tokbell_engine/tb_export.h"
#include "tokbell_engine/tb_plugin_registrar.h"

G_BEGIN_DECLS

/* Installs the plugin's channel handler on the registrar's messenger, which owns the players from then on. */
TB_EXPORT void tb_audio_plugin_register_with_registrar(TbPluginRegistrar* registrar);

G_END_DECLS
