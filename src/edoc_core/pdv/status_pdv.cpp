#include "edoc_core/pdv/status_pdv.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/exibir_log.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QDateTime>

namespace {

QString limpo(QString texto)
{
    return texto.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
}

// The text after the first `marca` (and `pular` characters); empty when it is missing.
QString depois(const QString& texto, const QString& marca, int pular = 0)
{
    const qsizetype i = texto.indexOf(marca);
    return i < 0 ? QString() : texto.mid(i + marca.size() + pular);
}

QString antes(const QString& texto, const QString& marca)
{
    const qsizetype i = texto.indexOf(marca);
    return i < 0 ? texto : texto.left(i);
}

TStatusNFCe ler(const QString& retorno, const TStatusNFCe& anterior, bool nfe)
{
    TStatusNFCe s = anterior;
    QString t = QString(retorno).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).trimmed();
    t = depois(t, QStringLiteral("AMBIENTE="));
    s.Ambiente = limpo(antes(t, QStringLiteral("MODOATUAL")));
    t = depois(t, QStringLiteral("MODOATUAL="));
    // The mode word ends where the SCAN line starts (the text up to "NORMAL=" would hold the SCAN
    // line too and never name a mode).
    const QString modo = limpo(antes(t, QStringLiteral("SCAN=")));
    if (modo == QLatin1String("Normal"))
        s.Modo = 0;
    else if (modo == QLatin1String("FSDA") || modo == QLatin1String("FS"))
        s.Modo = 1;
    else if (modo == QLatin1String("DPEC"))
        s.Modo = 2;
    else if (modo == QLatin1String("SCAN"))
        s.Modo = 3;
    else if (nfe && (modo == QLatin1String("SVCAN") || modo == QLatin1String("EPEC")))
        s.Modo = 4;
    else if (nfe && modo == QLatin1String("SVCRS"))
        s.Modo = 5;
    const int pular = nfe ? 13 : 4;
    t = depois(t, QStringLiteral("SCAN="), pular);
    s.SitScan = limpo(antes(t, QStringLiteral("NORMAL=")));
    t = depois(t, QStringLiteral("NORMAL="), pular);
    const qsizetype fim = t.indexOf(QStringLiteral("[Estatística]"));
    s.SitSefaz = fim < 0 ? QString() : limpo(t.left(fim));
    return s;
}

bool certificadoVencido(const QString& retorno)
{
    const qsizetype i = retorno.indexOf(QLatin1String("CERTIFICADO VENCIDO EM"), 0, Qt::CaseInsensitive);
    if (i < 0)
        return false;
    avisosUsuario().aviso(QStringLiteral("Atenção! ") + retorno.mid(i, 43));
    return true;
}

QString conexao(bool conexaoPDV)
{
    return conexaoPDV ? aliasConexaoPDV() : QStringLiteral("Data_Base");
}

} // namespace

TStatusNFCe ValidarStatusNFCe(const QString& retorno, const TStatusNFCe& anterior)
{
    return ler(retorno, anterior, false);
}

TStatusNFCe ValidarStatusNFeParametros(const QString& retorno, const TStatusNFCe& anterior)
{
    return ler(retorno, anterior, true);
}

TStatusNFCe ConsultarStatusNFCe(ClienteManagerEdoc& cliente, IExibirLog* mmFita)
{
    if (mmFita)
        mmFita->exibirLog(QStringLiteral("Consultando Status do Serviço..."));
    const QString retorno = cliente.get(QStringLiteral("/ManagerAPIWeb/nfce/status"));
    if (mmFita)
        mmFita->exibirLog(QStringLiteral("   ") + retorno);
    return ValidarStatusNFCe(retorno);
}

TStatusNFCe ConsultarStatusNFe(ClienteManagerEdoc& cliente, IExibirLog* mmFita)
{
    const QString retorno = cliente.get(QStringLiteral("/ManagerAPIWeb/nfe/status"));
    TStatusNFCe s;
    if (!certificadoVencido(retorno)) {
        cliente.validaException(retorno);
        s = ValidarStatusNFeParametros(retorno);
    }
    if (mmFita)
        mmFita->exibirLog(QStringLiteral("   ") + retorno);
    return s;
}

QString ConsultarStatusNFeParametros(ClienteManagerEdoc& cliente, QString* recebido)
{
    QString resposta;
    const auto guardar = [&] {
        if (recebido)
            *recebido = resposta;
    };
    try {
        resposta = cliente.get(QStringLiteral("/ManagerAPIWeb/nfe/status"));
        if (certificadoVencido(resposta))
            resposta.clear();
        else
            cliente.validaException(resposta);
    } catch (...) {
        guardar();
        throw;
    }
    guardar();
    return resposta;
}

QString ConsultaFormaEmissaoNFCE(ClienteManagerEdoc& cliente)
{
    return cliente.get(QStringLiteral("/ManagerAPIWeb/nfce/modo"), {{QStringLiteral("GetConfig"), QStringLiteral("1")}});
}

QString ConsultaFormaEmissaoNFE(ClienteManagerEdoc& cliente)
{
    return cliente.get(QStringLiteral("/ManagerAPIWeb/nfe/modo"), {{QStringLiteral("GetConfig"), QStringLiteral("1")}});
}

bool verificarManagerAtivoNFCe(ClienteManagerEdoc& cliente)
{
    return !cliente.get(QStringLiteral("/ManagerAPIWeb/nfce/modo")).contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive);
}

void SetarModoManagerNFCe(ClienteManagerEdoc& cliente, const QString& modo)
{
    const QString codigo = modo == QLatin1String("1")   ? QStringLiteral("1")
                           : modo == QLatin1String("5") ? QStringLiteral("FSDA")
                           : modo == QLatin1String("9") ? QStringLiteral("10")
                                                        : QString();
    try {
        // An issue type the server has no mode for is refused here: sent as an empty mode, the
        // server would be left in a mode nobody chose.
        if (codigo.isEmpty())
            throw platform::Error(QStringLiteral("O tipo de emissão %1 não tem modo correspondente no Manager e-Doc.")
                                      .arg(modo));
        const QString resposta = cliente.get(QStringLiteral("/ManagerAPIWeb/nfce/modo"), {{QStringLiteral("modo"), codigo}});
        cliente.validaException(resposta);
    } catch (const std::exception& e) {
        avisosUsuario().erro(QStringLiteral("Problemas ao alterar Modo!\r") + platform::messageOf(e));
    }
}

void AlterarModoNFeParametros(ClienteManagerEdoc& cliente, const QString& modo)
{
    if (modo.isEmpty())
        return;
    const QString enviado = modo == QLatin1String("FS-DA") ? QStringLiteral("FSDA") : modo;
    try {
        const QString resposta =
            cliente.get(QStringLiteral("/ManagerAPIWeb/nfe/modo"), {{QStringLiteral("Modo"), enviado}});
        // A refusal is an error reply: it is reported, not announced as a change.
        cliente.validaException(resposta);
        avisosUsuario().informacao(
            modo.toUpper() != QLatin1String("NORMAL")
                ? QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo + QStringLiteral("\r")
                : QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo);
    } catch (const std::exception& e) {
        avisosUsuario().erro(QStringLiteral("Problemas ao alterar Modo!\r") + platform::messageOf(e));
    }
}

void AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, bool conexaoPDV, double Codigo_Empresa,
                              const QString& Motivo_Contingencia, const QDateTime& Data_Contingencia)
{
    db::Query q(nullptr, conexao(conexaoPDV));
    q.setSqlText(QStringLiteral(
        "BEGIN UPDATE MERVA_PDV.PDV SET TIPO_EMISSAO = :TIPO_EMISSAO, "
        "CONTINGENCIA_DATA = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), CONTINGENCIA_MOTIVO = :MOTIVO "
        "WHERE CODIGO_EMPRESA = :EMPRESA AND ATIVO = 1; COMMIT; END;"));
    q.paramByName(QStringLiteral("TIPO_EMISSAO")).setAsString(TipoEmissao);
    q.paramByName(QStringLiteral("DATA")).setAsString(
        Data_Contingencia.isValid() ? Data_Contingencia.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString());
    q.paramByName(QStringLiteral("MOTIVO")).setAsString(Motivo_Contingencia);
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(Codigo_Empresa);
    q.execSql();
}

void InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                           const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                           bool conexaoPDV)
{
    db::Query q(nullptr, conexao(conexaoPDV));
    q.setSqlText(QStringLiteral(
        "BEGIN INSERT INTO MERVA_PDV.PDV_LOG_TIPO_EMISSAO (ID_PDV_LOG_TIPO_EMISSAO, SEQUENCIAL_PDV, DATA, MOTIVO, "
        "TIPO_EMISSAO, USUARIO, ID_USUARIO, CONTINGENCIA_FORMA) "
        "SELECT MERVA_PDV.SQ_PDV_LOG_TIPO_EMISSAO.NEXTVAL, P.SEQUENCIAL_PDV, NVL(P.CONTINGENCIA_DATA, SYSDATE), "
        "DECODE(P.SEQUENCIAL_PDV, :PDV, :MOTIVO, SUBSTR(:OUTROS, 1, 256)), :TIPO_EMISSAO, :USUARIO, :ID_USUARIO, "
        ":FORMA FROM MERVA_PDV.PDV P WHERE P.CODIGO_EMPRESA = :EMPRESA AND P.ATIVO = 1 "
        "AND P.MODO_INTEGRACAO = 'ONLINE'; COMMIT; END;"));
    q.paramByName(QStringLiteral("PDV")).setAsFloat(SequencialPDV);
    q.paramByName(QStringLiteral("MOTIVO")).setAsString(Motivo);
    q.paramByName(QStringLiteral("OUTROS")).setAsString(QStringLiteral("Tipo Emissão Alterado pelo PDV:  %1 Motivo: %2")
                                                           .arg(QString::number(qint64(SequencialPDV)), Motivo));
    q.paramByName(QStringLiteral("TIPO_EMISSAO")).setAsFloat(TipoEmissao);
    q.paramByName(QStringLiteral("USUARIO")).setAsString(Usuario);
    q.paramByName(QStringLiteral("ID_USUARIO")).setAsFloat(IdUsuario);
    q.paramByName(QStringLiteral("FORMA")).setAsString(ContingenciaForma);
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(CodigoEmpresa);
    q.execSql();
}

QStringList CarregarMotivosContingenciaNFCe(int codigoEmpresa)
{
    db::Query q(nullptr, aliasConexaoPDV());
    q.setSqlText(QStringLiteral("SELECT /*PRG#5164*/ EDOC_MOTIVOS_CONTINGENCIA FROM MERVA_PDV.PARAMETROS "
                                "WHERE CODIGO_EMPRESA = :EMPRESA"));
    q.paramByName(QStringLiteral("EMPRESA")).setAsInteger(codigoEmpresa);
    q.open();
    QStringList motivos;
    if (!q.isEmpty())
        for (const QString& m : q.fields(0).asString().split(QLatin1Char(';')))
            if (!m.trimmed().isEmpty())
                motivos << m.trimmed();
    return motivos;
}
