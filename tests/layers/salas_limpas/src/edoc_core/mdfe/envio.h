#pragma once
#include "edoc_core/base.h"
#include "edoc_core/tx2/texto.h"
