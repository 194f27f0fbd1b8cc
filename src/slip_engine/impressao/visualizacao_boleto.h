#pragma once

// How the engine shows a slip without knowing of windows: the screen layer of the program installs a
// preview, and the engine hands it the slip's pages.

#include "slip_engine_export.h"

namespace report {
class Document;
}

namespace slip {

class SLIP_ENGINE_EXPORT VisualizacaoBoleto
{
public:
    virtual ~VisualizacaoBoleto() = default;

    // Shows the pages and returns once the user has closed them.
    virtual void visualizar(const report::Document& documento) = 0;
};

// The preview of the process, or none (nullptr). The caller keeps it alive while it is installed.
SLIP_ENGINE_EXPORT void definirVisualizacaoBoleto(VisualizacaoBoleto* visualizacao);
SLIP_ENGINE_EXPORT VisualizacaoBoleto* visualizacaoBoleto();

} // namespace slip
