#pragma once
#include "edoc_core/mdfe/envio.h"
