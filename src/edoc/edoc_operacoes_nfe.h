#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"

#include <QString>
#include <functional>

class QWidget;

namespace db {
class Query;
} // namespace db

namespace kit {
class IKitNFe;
} // namespace kit

namespace edoc {

class IMolduraManager;

// The common buttons of the NF-e, purchase-order and romaneio pages over the notes' selection: the
// send, resolve, cancellation, e-mail and XML export of edoc_core, with the manager's log, dialogs,
// issue mode and INI settings. Each page hands over how it selects and checks its notes.
class OperacoesNFe
{
public:
    struct Pagina
    {
        std::function<db::Query*()> selecionar;
        std::function<bool(const QString& operacao)> verificaSelecaoEnvio;
        std::function<TFormaEmissao()> formaEmissao;
        QWidget* dono = nullptr;
    };

    OperacoesNFe(IMolduraManager& moldura, kit::IKitNFe& spdNFe, Pagina pagina);

    void enviar();
    void resolver();
    void cancelar();
    void reenviarEmail();
    void exportarXml();

private:
    IMolduraManager& m_moldura;
    kit::IKitNFe& m_spdNFe;
    Pagina m_pagina;
};

} // namespace edoc
