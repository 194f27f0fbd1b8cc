#pragma once

#include "integrations/monitoramento_viagens.h"

#include <QVariant>
#include <functional>
#include <optional>

namespace integracoes {

// What one Ravex call does with each outcome. A success is status 200 with "success" true; a
// refusal any other reply; a failure a transport error, a status of 500 or above, a reply that is
// JSON but not an object, an id that is not plain, or a database error.
struct ChamadaRavex
{
    enum class Falha {
        Abortar,  // failure record, red line, silent abort: the button frame writes the row
        Falso,    // failure record, red line, pending row; answers false
        Relancar, // failure record only; the failure goes on to the button frame
    };
    enum class Recusa {
        ComoFalha,     // a refusal is a failure
        NaoEncontrado, // the highlight line naoEncontrado (none when empty); answers true
        Vermelha,      // the reply in red and a pending row; answers respostaRecusa
    };

    QString recurso;            // the failure record's resource
    QString identificadorFalha; // the failure record's identifier
    QString linhaFalha;         // red, followed by the reply text and sufixoFalha
    QString sufixoFalha = QStringLiteral(", verifique no console de integração");
    Falha falha = Falha::Abortar;
    Recusa recusa = Recusa::ComoFalha;
    QString naoEncontrado;
    bool respostaRecusa = true;
    bool marcarErro = false; // failures and refusals set vErro
    QString chavePendencia;  // the key of pending rows

    QString chaveId; // the reply's key of the id to keep; empty: none
    QString sqlId;   // the update that keeps it: ":ID" the id, ":CHAVE" its row
    QVariant chaveSql;
    std::function<void(const QString&)> gravar; // more to do with it, after the update
    QString linhaSucesso;                       // green; none when empty
    std::optional<QString> identificadorLog;    // the success row's; none: the id kept
    QString identificadorDaResposta;            // else the text of this key of the reply
    std::optional<QString> chaveLog;            // the success row's key; none: the id kept
    std::function<void()> depois;               // after the success row; a failure in it is the call's

    // The reply's "data" kept by the update on the row of that key.
    ChamadaRavex& guardaDado(const QString& sql, const QVariant& chave)
    {
        chaveId = QStringLiteral("data");
        sqlId = sql;
        chaveSql = chave;
        return *this;
    }
    // The green line and the success row's identifier and key.
    ChamadaRavex& sucesso(const QString& linha, const std::optional<QString>& identificador,
                          const std::optional<QString>& chave)
    {
        linhaSucesso = linha;
        identificadorLog = identificador;
        chaveLog = chave;
        return *this;
    }
};

} // namespace integracoes
