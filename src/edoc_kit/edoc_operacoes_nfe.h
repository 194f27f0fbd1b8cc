#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace db {
class DataSet;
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
        // What keeps a purchase order's notes from being cancelled: its slaughter tally closed,
        // ICMS collection guides linked to it. Unset on pages without a purchase order.
        std::function<bool()> abateFechado;
        std::function<bool()> guiaRecolhimento;
        QWidget* dono = nullptr;
    };

    OperacoesNFe(IMolduraManager& moldura, kit::IKitNFe& spdNFe, Pagina pagina);

    void enviar();
    void resolver();
    void cancelar();
    // The checks before a cancellation over the selection: each refusal warns and aborts silently.
    // Answers the notes announced as having a return occurrence, which the run leaves alone.
    QList<double> verificaSelecaoCancelamento(db::DataSet& query);
    void reenviarEmail();
    void exportarXml();

private:
    IMolduraManager& m_moldura;
    kit::IKitNFe& m_spdNFe;
    Pagina m_pagina;
};

} // namespace edoc
