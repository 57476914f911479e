// The element tree: widgets describe, elements keep state and geometry across rebuilds. One include for
// what building widgets needs.
#pragma once

#include "toolkit/widgets/builder.h"
#include "toolkit/widgets/component_element.h"
#include "toolkit/widgets/element.h"
#include "toolkit/widgets/hit_test_result.h"
#include "toolkit/widgets/key.h"
#include "toolkit/widgets/state.h"
#include "toolkit/widgets/stateful_widget.h"
#include "toolkit/widgets/stateless_widget.h"
#include "toolkit/widgets/widget.h"
