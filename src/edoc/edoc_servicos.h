#pragma once

#include <functional>

class QWidget;

namespace edoc {

// Work of neighbouring parts of the manager that the frame calls but that is built elsewhere,
// connected when that part joins the manager (edoc::registrarGerenciadorNativo). Today only the
// EPEC list of the server-mode manager; while it is empty the EPEC button says the list is not
// available yet.
struct ServicosVizinhos
{
    // Opens the list of documents issued in EPEC contingency that are not authorised yet, modally,
    // owned by the manager.
    std::function<void(QWidget& dono)> abrirContingenciaEPEC;
};

} // namespace edoc
