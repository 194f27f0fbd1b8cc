#include "edoc_core/status_servidor.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QDateTime>

namespace {

QString limparStatus(QString texto)
{
    texto.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    return texto.trimmed();
}

// The text after `nome` up to `ate` (the whole rest when `ate` is empty); empty when either is
// missing. `resto` moves past `nome`.
QString trechoEntre(QString& resto, const QString& nome, const QString& ate)
{
    const qsizetype i = resto.indexOf(nome);
    if (i < 0) {
        resto.clear();
        return {};
    }
    resto = resto.mid(i + nome.size());
    if (ate.isEmpty())
        return resto;
    const qsizetype fim = resto.indexOf(ate);
    return fim < 0 ? QString() : resto.left(fim);
}

const QString kEstatistica = QStringLiteral("[Estatística]");

} // namespace

StatusServidor lerStatusMDFe(const QString& retorno)
{
    QString resto = retorno;
    StatusServidor s;
    s.ambiente = limparStatus(trechoEntre(resto, QStringLiteral("AMBIENTE="), QStringLiteral("MODOATUAL")));
    const QString modo = trechoEntre(resto, QStringLiteral("MODOATUAL="), QString());
    s.modo = modo.left(maiusculasAscii(modo.left(10)).contains(QLatin1String("NORMAL")) ? 6 : 12).trimmed();
    const QString normal = trechoEntre(resto, QStringLiteral("NORMAL="), kEstatistica);
    s.situacaoSefaz = limparStatus(normal.mid(4));
    return s;
}

int indiceModoNFe(const QString& palavra)
{
    const QString p = maiusculasAscii(palavra.trimmed());
    if (p == QLatin1String("NORMAL"))
        return 0;
    if (p == QLatin1String("FSDA") || p == QLatin1String("FS"))
        return 1;
    if (p == QLatin1String("SVCAN") || p == QLatin1String("SVCRS"))
        return 2;
    if (p == QLatin1String("EPEC"))
        return 3;
    return -1;
}

QString valorConfiguracao(const QString& resposta, const QString& nome)
{
    for (const QString& linha : resposta.split(QLatin1Char('\n'))) {
        const qsizetype i = linha.indexOf(QLatin1Char('='));
        if (i > 0 && linha.left(i).trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return linha.mid(i + 1).trimmed();
    }
    return {};
}

void VerificaVencimentoCertificadoServidor(const QString& tipo, ClienteManagerEdoc& cliente,
                                           const db::DataSet& parametros, IPainelCertificado& painel)
{
    try {
        painel.setLblInfoCertificado(QString());
        const db::Field& dias = parametros.fieldByName(QStringLiteral("QTD_DIAS_NOTIFICACAO"));
        const int limite = dias.isNull() ? 50 : int(dias.asInteger());
        const QString grupo = parametros.fieldByName(QStringLiteral("EDOC_GRUPO")).asString();
        const QString cnpj = parametros.fieldByName(QStringLiteral("CNPJ")).asString();
        net::FormFields consulta{{QStringLiteral("GETVENCIMENTOCERTIFICADO"), QString()}};
        if (tipo == QLatin1String("nfse"))
            consulta.append({QStringLiteral("nomecidade"), parametros.fieldByName(QStringLiteral("CIDADE")).asString()});
        consulta.append({QStringLiteral("Grupo"), grupo});
        consulta.append({QStringLiteral("CNPJ"), cnpj});
        const QString resposta = cliente.get(QStringLiteral("/ManagerAPIWeb/") + tipo + QStringLiteral("/modo"), consulta);
        cliente.validaException(resposta);
        const QString data = resposta.trimmed();
        if (data.isEmpty()) {
            painel.setLblInfoCertificado(QStringLiteral("Data de Validade do Certificado não encontrada!"));
            return;
        }
        painel.setLblInfoDataCertificado(data);
        const QDateTime vencimento = QDateTime::fromString(data, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!vencimento.isValid())
            throw platform::Error(QStringLiteral("Data de validade do certificado inválida: %1").arg(data));
        const qint64 restantes = BuscaDataHoraServidor().date().daysTo(vencimento.date());
        if (restantes > 0 && restantes < limite)
            painel.setLblInfoCertificado(
                QStringLiteral("Faltam %1 Dia(s) para vencer o Certificado Digital!").arg(restantes));
        else if (restantes == 0)
            painel.setLblInfoCertificado(QStringLiteral("O Certificado Digital Vence Hoje!"));
        else if (restantes < 0)
            painel.setLblInfoCertificado(QStringLiteral("O Certificado Digital expirou!"));
        if (restantes < limite)
            painel.destacarDataCertificado();
    } catch (const std::exception& e) {
        avisosUsuario().erro(QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o "
                                            "cadastro no Manager eDoc!\r") +
                             platform::messageOf(e));
    }
}
