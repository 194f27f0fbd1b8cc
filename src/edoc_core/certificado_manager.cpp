/*
 * Keeps the document managers' screens in step with the digital certificate and the Manager
 * service. One part compares the certificate's expiry date with the server's date and shows a
 * notice; another swaps the normal boxes for a failure panel; the last asks the service for its
 * operating mode or numbering setting and reads the reply as text. Screens are reached only
 * through the interfaces passed in.
 */
#include "edoc_core/certificado_manager.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/parametros_edoc.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "edoc_core/avisos_usuario.h"

namespace {

// Without a parameter row for the company the limit is 50 days.
int diasNotificacao(double codigoEmpresa)
{
    db::Query q;
    q.setSqlText(sqlParametrosEdoc());
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    q.open();
    return q.isEmpty() ? 50 : int(q.fieldByName(QStringLiteral("QTD_DIAS_NOTIFICACAO")).asInteger());
}

} // namespace

// `tipo` must be in lower case. An unknown type, or a kit component that is not there, leaves the
// date invalid and ends in the "não encontrada" text. Standard exceptions are shown to the user
// and not passed on, so the caller carries on.
void VerificaVencimentoCertificado(const QString& tipo, const ComponentesKit& componentes, double codigoEmpresa,
                                   IPainelCertificado& painel)
{
    try {
        painel.setLblInfoCertificado(QString());
        const int limite = diasNotificacao(codigoEmpresa);
        QDateTime vencimento;
        if (tipo == QLatin1String("cte") && componentes.spdCTe)
            vencimento = componentes.spdCTe->GetVencimentoCertificado();
        else if (tipo == QLatin1String("mdfe") && componentes.spdMDFe)
            vencimento = componentes.spdMDFe->GetVencimentoCertificado();
        else if (tipo == QLatin1String("nfe") && componentes.spdNFe)
            vencimento = componentes.spdNFe->GetVencimentoCertificado();
        if (!vencimento.isValid()) {
            painel.setLblInfoCertificado(QStringLiteral("Data de Validade do Certificado não encontrada!"));
            return;
        }
        const QDate data = vencimento.toLocalTime().date();
        painel.setLblInfoDataCertificado(data.toString(QStringLiteral("dd/MM/yyyy")));
        // Whole days between dates, so the hour of expiry does not count, and today comes from the
        // server, not from the desktop's clock. With a limit of 50, 49 days left gives the notice
        // and 50 gives none.
        const qint64 dias = BuscaDataHoraServidor().date().daysTo(data);
        if (dias > 0 && dias < limite) {
            painel.setLblInfoCertificado(
                QStringLiteral("Faltam %1 Dia(s) para vencer o Certificado Digital!").arg(dias));
            painel.destacarDataCertificado();
        } else if (dias == 0) {
            painel.setLblInfoCertificado(QStringLiteral("O Certificado Digital Vence Hoje!"));
            painel.destacarDataCertificado();
        } else if (dias < 0) {
            painel.setLblInfoCertificado(QStringLiteral("O Certificado Digital expirou!"));
            painel.destacarDataCertificado();
        }
    } catch (const std::exception& e) {
        avisosUsuario().erro(QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o parâmetro "
                                 "\"caminho do certificado\"!\n") +
                  platform::messageOf(e));
    }
}

// A text of 99 characters still gets the large bold form, moved down by two line breaks; from 100
// on it is shown plain at size 8.
ApresentacaoFalha apresentacaoFalhaComunicacao(const QString& texto)
{
    ApresentacaoFalha a;
    if (texto.size() > 99) {
        a.texto = texto;
        a.tamanhoFonte = 8;
    } else {
        a.texto = QStringLiteral("\n\n") + texto;
        a.tamanhoFonte = 12;
        a.negrito = true;
        a.centralizado = true;
    }
    return a;
}

// The panel and the normal controls are opposites: showing one hides the boxes and disables the
// action buttons, and hiding it brings them back.
void exibirFalhaComunicacao(bool visivel, const QString& texto, IPainelFalhaComunicacao& painel)
{
    painel.setPainelFalhaComunicacao(visivel, apresentacaoFalhaComunicacao(texto));
    painel.setCaixasManagerVisiveis(!visivel);
    painel.habilitarBotoesAcao(!visivel);
}

// Also clears the screen: a text without the phrase hides the failure panel and enables the
// buttons again, even if another failure had put it there.
bool verificarCertificadoVencido(const QString& texto, IPainelFalhaComunicacao& painel)
{
    // The position found in the upper-case copy is used on the original text, so both must have
    // the same length.
    const qsizetype p = maiusculasAscii(texto).indexOf(QLatin1String("CERTIFICADO VENCIDO EM"));
    if (p < 0) {
        exibirFalhaComunicacao(false, QString(), painel);
        return false;
    }
    // The phrase takes 22 of the 43 characters, leaving up to 21 for what follows it. With the
    // prefix the text has at most 52, so it gets the large form.
    exibirFalhaComunicacao(true, QStringLiteral("Atenção! ") + texto.mid(p, 43), painel);
    return true;
}

// The screen changes only when the reply says FSDA; for "NORMAL" the combo box and the contingency
// fields stay as they were.
QString retornaModoCTe(ClienteManagerEdoc& cliente, IComboModo& comboModo, IContingenciaManager& contingencia)
{
    const QString resposta =
        cliente.get(QStringLiteral("/ManagerAPIWeb/cte/modo"), {{QStringLiteral("getconfig"), QString()}});
    cliente.validaException(resposta);
    const QString maiusculas = maiusculasAscii(resposta);
    if (!maiusculas.contains(QLatin1String("MODOOPERACAO=FSDA")))
        return QStringLiteral("NORMAL");
    const qsizetype p = maiusculas.indexOf(QLatin1String("AMBIENTE="));
    // 9 is the length of "AMBIENTE=". Only the first character decides: "2|" shows "Homologação",
    // and anything else, a missing setting included, shows "Produção".
    QString ambiente = p < 0 ? QString() : resposta.mid(p + 9, 2);
    ambiente.replace(QLatin1String("#$"), QLatin1String(" ")).replace(QLatin1Char('|'), QLatin1Char(' '));
    contingencia.setLblAmbiente(ambiente.left(1) == QLatin1String("2") ? QStringLiteral("Homologação")
                                                                       : QStringLiteral("Produção"));
    comboModo.setCurrentIndex(1);
    contingencia.setGroupBoxMotivoContingenciaVisivel(true);
    return QStringLiteral("CONTINGENCIA");
}

// `tipo` must be in upper case; another value returns empty without calling the service, the same
// result as a reply without the setting.
QString buscarNumeracaoAutomatica(ClienteManagerEdoc& cliente, const QString& tipo)
{
    static const QStringList tipos{QStringLiteral("NFCE"), QStringLiteral("NFE"), QStringLiteral("MDFE"),
                                   QStringLiteral("CTE")};
    if (!tipos.contains(tipo))
        return {};
    const QString resposta = cliente.get(QStringLiteral("/ManagerAPIWeb/%1/modo").arg(tipo.toLower()),
                                         {{QStringLiteral("GetConfig"), QStringLiteral("1")}});
    // Refused before it is read: an error reply carries no setting, and a send must not go on as
    // if numbering were off.
    cliente.validaException(resposta);
    for (const QString& linha : resposta.split(QLatin1Char('\n'))) {
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        // The first matching line wins. Trimming both sides accepts "NumeroAutomatico = 1" and
        // drops a carriage return left by the split.
        if (igual > 0 && linha.left(igual).trimmed().compare(QLatin1String("NumeroAutomatico"), Qt::CaseInsensitive) == 0)
            return linha.mid(igual + 1).trimmed();
    }
    return {};
}
