/*
 * The native link-opening plugin: opens web addresses with the desktop's default handler through GIO.
 *
 * Answers "openLink" calls on the channel "tokbell/link_opener" (see plugins/link_opener/protocol): true when
 * the handler was launched, false when it could not be; anything but an http or https address is refused
 * with an error and never launched.
 */
#pragma once

#include "tokbell_engine/tb_plugin_registrar.h"

G_BEGIN_DECLS

/* Installs the plugin's handler on the registrar's messenger. `registrar`: (transfer none). */
TB_EXPORT void tb_link_opener_plugin_register_with_registrar(TbPluginRegistrar* registrar);

G_END_DECLS
