#pragma once

// The module-wide dialogs that the start-up creates and LibExit frees: the three shared search
// dialogs and the error dialog.
#include "dialogs/U_Erro.h"
#include "forms/C_PesquisaGlobal.h"
#include "forms/C_PesquisaGlobal2.h"
#include "forms/C_PesquisaGlobal5.h"
