#pragma once

#include <QString>

// The slip e-mail: one notification per title to the customer's finance addresses with the slip PDF
// attached, from the company's stored slip text (process 1), queued in the e-mail queue.
namespace billing {

class EmailBoleto
{
public:
    // Set when the run comes from the receivables screen: a company without notification
    // parameters is then raised instead of shown.
    bool ImpressaoBoletoPelaTelaTituloReceber = false;

    // Queues the title's slip e-mail with the PDF at Caminho (empty: the title's stored slip).
    // True when it was queued, when Enviar is false and when the company does not e-mail slips;
    // false when the sender or the recipients are missing (the server-mode manager's log says so,
    // once per form). Failures of the queries, the attachment or the queue propagate.
    bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar);
    bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar)
    {
        return GerarNotificacaoEnvioBoleto(SequencialTitulo, QString(), Enviar);
    }

    // The entity's finance addresses joined by ";"; empty without any.
    static QString BuscaEmailsFinanceiros(double IdEntidade);

private:
    // The missing-address lines appear once per form.
    bool m_avisouEmails = false;
};

} // namespace billing
