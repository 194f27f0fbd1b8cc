#pragma once

#include "edoc_core/exibir_log.h"
#include "platform/db/query.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class IBoletosPlugBoleto;

// The slip titles of the notes a document manager invoiced, and their registration through the
// bank-slip API: on the romaneio page the titles of every outbound note of the listed romaneios
// (a transhipped one under its master), on the NF-e page those of the current note. The queries
// are the managers' Q_NotasPlugBoleto, Q_NotaSaidaPlugBoleto, Q_ParametrosPlugBoleto and
// Q_Obs_Bancos, with their before-open handlers; the titles' statement comes from the bank-slip API
// registered at start-up, so a step raises while none is registered. Key lists 9, 10 and 13 live
// only during one step.
class BoletosNotas
{
public:
    struct Pagina
    {
        // The romaneio page is in view (else the NF-e page).
        bool romaneio = false;
        // SEQUENCIAL_ROMANEIO of every row of the romaneio page's list.
        std::function<QList<double>()> romaneios;
        // ID_NOTA_FISCAL of the NF-e page's current row.
        std::function<double()> notaAtual;
    };

    explicit BoletosNotas(Pagina pagina);
    ~BoletosNotas();

    db::Query Q_NotasPlugBoleto;
    db::Query Q_NotaSaidaPlugBoleto;
    db::Query Q_ParametrosPlugBoleto;
    db::Query Q_Obs_Bancos;

    // The page's note list reopened (its before-open fills key list 13 or takes the current note).
    void reabrirNotasPlugBoleto();
    // The titles back to their design text, then opened (Visi restricts them to the page's notes).
    void restaurarSQLPlugBoleto();
    void fecharConsultasPlugBoleto();

    // The remittance kind of the default account of the current title: "PG" when the account has a
    // bank-slip API account, else its TIPO_REMESSA; "SM" when there is none.
    QString retornaTipoRemessa();
    // Every title lacking a bank number gets one, then the titles are registered with the API (one
    // log line each), their PDFs fetched and stored, and the first title's slip opened through the
    // slip form. Key lists 9, 10, 12 and 13 are cleared and the queries closed at the end, also
    // after a failure, which is raised.
    void registrarBoletosPlugBoleto(IExibirLog& log);
    // The title's nosso número through the ERP, in a transaction of its own; a failure is rolled
    // back and ignored (the API's registration then reports the title).
    static void gerarNossoNumero(double sequencial_titulo_receber, IExibirLog& log);

    // Before-open handlers.
    void Q_NotasPlugBoletoBeforeOpen();
    void Q_NotaSaidaPlugBoletoBeforeOpen();
    void Visi();
    void Q_Obs_BancosBeforeOpen();

private:
    IBoletosPlugBoleto& api();
    // The registered titles' PDFs fetched and the first one opened through the slip form.
    void imprimirBoletosGerados();
    void encerrarBoletosPlugBoleto();

    Pagina m_pagina;
    std::unique_ptr<IBoletosPlugBoleto> m_api;
    QString FSQLPlugBoleto;
};

// The slip step after a send or resend by the remittance kind of the invoiced notes' titles: "PM",
// "PA" or "PG" through the bank-slip API (registrarBoletosPlugBoleto); "SM" through `gerarBoletos`
// (the slip form's run, when set); any other kind makes no slips. Failures are logged in red; the
// send that called it goes on.
void gerarBoletosNotas(BoletosNotas& boletos, IExibirLog& log, const std::function<void()>& gerarBoletos);
