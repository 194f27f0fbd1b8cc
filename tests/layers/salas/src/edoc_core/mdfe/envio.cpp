#include "edoc_core/nfe/nota.h"
#include "edoc_core/mdfe/envio.h"
