#pragma once

#include "billing/boleto_titulo.h"
#include "platform/core/error.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace db {
class DataSet;
} // namespace db

// The slips of the accounts that print through the outside slip component (UTILIZA_COBREBEMX = 1):
// the component's account object configured from the title's account, one collection document for
// the title, printed without preview.
namespace billing {

namespace cobrebemx {
class IContaCorrente;
} // namespace cobrebemx

// What the installation sets for the component: the login of the SMTP server it is given (the
// module never mails through it) and the hosts of its image addresses. Section [CobreBemX] of
// "mdfe.ini" beside the host (SmtpUsuario, SmtpSenha, HostImagensCodigoBarras, HostLogotipo); the
// password also from the environment variable MDFE_COBREBEMX_SMTP_SENHA. Never logged.
struct ConfiguracaoCobreBemX
{
    QString smtpUsuario = QStringLiteral("cobranca");
    QString smtpSenha;
    QString hostImagensCodigoBarras = QStringLiteral("http://localhost");
    QString hostLogotipo = QStringLiteral("http://localhost");

    static ConfiguracaoCobreBemX daInstalacao();
};

// What the component's routines need besides the title row.
struct TituloCobreBemX
{
    QString caminhoImagens; // CAMINHO_IMAGENS_COBREBEMX of the financial parameters
    AgenciaBoleto agencia;
    ObservacaoBanco observacao;
    RelacoesTitulo relacoes;
    bool descontoAbatimentoBoleto = false; // DESCONTO_ABATIMENTO_BOLETO of the sales parameters is 1
    QString Calculo_Mora, Calculo_Multa;
    QString NossoNumero; // for bank 104 without its first character
    QString htmlBanco;   // BuscaHtmlBoletoBanco
    QDate hoje;
};

// A check of the component path that stops the run (raised from the receivables screen, shown
// otherwise).
class ParadaCobreBemX : public platform::Error
{
public:
    using platform::Error::Error;
};

// HTML_BOLETO_COBREBEMX of the bank; empty when it has none.
QString BuscaHtmlBoletoBanco(double banco);

// The account's agency, number, beneficiary code, numbering, e-mail defaults and image files.
void ConfiguraContaCobreBemX(cobrebemx::IContaCorrente& CobreBemX, const db::DataSet& titulo,
                             const TituloCobreBemX& dados, const ConfiguracaoCobreBemX& configuracao);

// The receipt layout and one collection document for the title. Raises ParadaCobreBemX when the
// nosso número is empty or zero.
void PreencheDocumentoCobreBemX(cobrebemx::IContaCorrente& CobreBemX, const db::DataSet& titulo,
                                const TituloCobreBemX& dados);

} // namespace billing
