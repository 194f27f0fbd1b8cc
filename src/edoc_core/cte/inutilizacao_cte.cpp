#include "edoc_core/cte/inutilizacao_cte.h"

#include "edoc_core/horario_mdfe.h"

#include "edoc_core/inutilizacao_edoc.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/net/form_encoding.h"

#include <QDate>
#include <QRegularExpression>

namespace {

QString digitos(QString texto)
{
    static const QRegularExpression naoDigito(QStringLiteral("\\D"));
    return texto.remove(naoDigito);
}

const char* const kTransportadores =
    "SELECT /*PRG#5190*/ E.ID_ENTIDADE, E.CODIGO_ENTIDADE, E.NOME, E.CPF_CNPJ FROM MERVA_VEN.ENTIDADE E "
    "JOIN MERVA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = E.ID_ENTIDADE "
    "WHERE NVL(T.GERAR_CONHECIMENTO_TRANSPORTE, 0) = 1 ";

TransportadorCTe lerTransportador(db::DataSet& q)
{
    return {q.fieldByName(QStringLiteral("ID_ENTIDADE")).asFloat(),
            qint64(q.fieldByName(QStringLiteral("CODIGO_ENTIDADE")).asFloat()),
            q.fieldByName(QStringLiteral("NOME")).asString(),
            digitos(q.fieldByName(QStringLiteral("CPF_CNPJ")).asString())};
}

[[noreturn]] void recusar(bool erro, const QString& mensagem)
{
    if (erro)
        avisosUsuario().erro(mensagem);
    else
        avisosUsuario().aviso(mensagem);
    throw platform::Abort();
}

const QString kNotaTecnica = QStringLiteral(
    "A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o serviço de "
    "Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001");

// Deletes up to and including the first `separador` (nothing when there is none).
QString aposPrimeiro(const QString& texto, QChar separador)
{
    const int i = texto.indexOf(separador);
    return i < 0 ? texto : texto.mid(i + 1);
}

} // namespace

std::optional<TransportadorCTe> emitentePadraoCTe(int codigo_empresa)
{
    db::Query empresa;
    empresa.setSqlText(QStringLiteral("SELECT CGC FROM MERVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    empresa.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(codigo_empresa);
    empresa.open();
    const QString cnpj = digitos(empresa.fieldByName(QStringLiteral("CGC")).asString());
    if (empresa.isEmpty() || cnpj.isEmpty())
        return std::nullopt;
    // The formatted CNPJ of the entities is compared by its digits.
    db::Query transportadores;
    transportadores.setSqlText(QLatin1String(kTransportadores) + QStringLiteral("ORDER BY E.ID_ENTIDADE"));
    transportadores.open();
    for (; !transportadores.eof(); transportadores.next())
        if (digitos(transportadores.fieldByName(QStringLiteral("CPF_CNPJ")).asString()) == cnpj)
            return lerTransportador(transportadores);
    return std::nullopt;
}

std::optional<TransportadorCTe> transportadorCTe(qint64 codigo_entidade)
{
    db::Query q;
    q.setSqlText(QLatin1String(kTransportadores) + QStringLiteral("AND E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE"));
    q.paramByName(QStringLiteral("CODIGO_ENTIDADE")).setAsFloat(double(codigo_entidade));
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return lerTransportador(q);
}

QString sqlHistoricoInutilizacaoCTe()
{
    return QStringLiteral(
               "SELECT /*PRG#5191*/ I.*, SUBSTR(I.MOTIVO, 1, 250) MOTIVO_FORMATADO, ") +
           colunasDoEstadoDaEmpresa(QStringLiteral("I.CODIGO_EMPRESA")) +
           QStringLiteral(" FROM MERVA_FIS.CTE_INUTILIZACAO I "
                          "WHERE I.ID_ENTIDADE_EMIT = :ID_ENTIDADE_EMIT AND I.NUMERO_PROTOCOLO IS NOT NULL "
                          "ORDER BY I.DATA_CRIACAO DESC, I.ID_CTE_INUTILIZACAO DESC");
}

void verificarFaixaInutilizacaoCTe(const FaixaInutilizacaoCTe& faixa)
{
    if (faixa.numeroInicial.trimmed().isEmpty())
        recusar(true, QStringLiteral("O Campo faixa inicial deve ser preenchido!"));
    if (faixa.numeroFinal.trimmed().isEmpty())
        recusar(true, QStringLiteral("O Campo faixa final deve ser preenchido!"));
    if (faixa.serie.trimmed().isEmpty())
        recusar(true, QStringLiteral("O Campo Série deve ser preenchido!"));
    if (faixa.idEntidadeEmit <= 0)
        recusar(true, QStringLiteral("O Emitente deve ser preenchido!"));
    bool inicialOk = false;
    bool finalOk = false;
    const qint64 inicial = faixa.numeroInicial.trimmed().toLongLong(&inicialOk);
    const qint64 final_ = faixa.numeroFinal.trimmed().toLongLong(&finalOk);
    // A number that is not one reaches the authority as it is typed no further than here.
    if (!inicialOk || !finalOk || inicial <= 0 || final_ <= 0)
        recusar(true, QStringLiteral("As faixas inicial e final devem ser números maiores que zero!"));
    if (final_ < inicial)
        recusar(false, QStringLiteral("O campo faixa inicial não pode ser maior que o campo faixa final!"));
    if (faixa.motivo.size() < 15)
        recusar(true, QStringLiteral("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!"));
    const QString esquema =
        recusaDoEsquemaInutilizacao(faixa.serie, faixa.numeroInicial, faixa.numeroFinal, faixa.motivo);
    if (!esquema.isEmpty())
        recusar(true, esquema);
}

RetornoInutilizacaoCTe lerRetornoInutilizacaoCTe(const QString& retorno)
{
    const QString maiusculo = retorno.toUpper();
    if (retorno.contains(QLatin1String("EXCEPTION")) || maiusculo.contains(QLatin1String("REJEICAO")) ||
        !maiusculo.contains(QLatin1String("|102|")))
        throw platform::Error(aposPrimeiro(aposPrimeiro(retorno, QLatin1Char(',')), QLatin1Char(',')));
    QString texto = retorno.trimmed();
    texto.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    RetornoInutilizacaoCTe lido;
    lido.protocolo = texto.section(QLatin1Char(' '), 0, 0);
    lido.mensagem = aposPrimeiro(aposPrimeiro(texto, QLatin1Char(' ')), QLatin1Char(' '));
    return lido;
}

InutilizacaoCTe::InutilizacaoCTe(ClienteManagerEdoc& cliente) : m_cliente(cliente) {}

std::optional<RetornoInutilizacaoCTe> InutilizacaoCTe::inutilizarFaixa(const FaixaInutilizacaoCTe& faixa)
{
    try {
        db::Query parametros;
        parametros.setSqlText(QStringLiteral(
            "SELECT /*PRG#5192*/ SYSDATE AGORA, P.MENSAGEIRO, E.CPF_CNPJ FROM MERVA_NFE.PARAMETROS P "
            "JOIN MERVA_FIS.EMPRESA F ON F.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
            "JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = :ID_ENTIDADE_EMIT "
            "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        parametros.paramByName(QStringLiteral("ID_ENTIDADE_EMIT")).setAsFloat(faixa.idEntidadeEmit);
        parametros.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(faixa.codigoEmpresa);
        parametros.open();
        if (parametros.isEmpty()) {
            avisosUsuario().erro(QStringLiteral("Parâmetros não cadastrados para empresa %1! Por Favor verifique!")
                                     .arg(faixa.codigoEmpresa));
            return std::nullopt;
        }
        if (parametros.fieldByName(QStringLiteral("MENSAGEIRO")).asString() != QLatin1String("M")) {
            // CT-e numbers are disabled through the server only.
            avisosUsuario().aviso(kNotaTecnica);
            return std::nullopt;
        }
        const QString cnpj = digitos(parametros.fieldByName(QStringLiteral("CPF_CNPJ")).asString());
        const QString ano = QString::number(
            parametros.fieldByName(QStringLiteral("AGORA")).asDateTime().date().year() % 100);
        QString erro;
        if (!m_cliente.configurarConexaoManager(faixa.codigoEmpresa, cnpj, &erro))
            throw platform::Error(erro);
        const net::FormFields linhas{{QStringLiteral("Ano"), ano},
                                     {QStringLiteral("cnpj"), cnpj},
                                     {QStringLiteral("Serie"), faixa.serie.trimmed()},
                                     {QStringLiteral("CTIni"), faixa.numeroInicial.trimmed()},
                                     {QStringLiteral("CTFin"), faixa.numeroFinal.trimmed()},
                                     {QStringLiteral("Justificativa"), faixa.motivo}};
        // The server also reads the six lines from "arquivo", as one encoded text; the client
        // encodes the form itself once more, as for every field.
        QString texto;
        for (const auto& [nome, valor] : linhas)
            texto += nome + QLatin1Char('=') + valor + QStringLiteral("\r\n");
        net::FormFields campos = linhas;
        campos.append({QStringLiteral("arquivo"), QString::fromLatin1(net::formEncode(texto))});
        const RetornoInutilizacaoCTe lido =
            lerRetornoInutilizacaoCTe(m_cliente.postCampos(QStringLiteral("/ManagerAPIWeb/cte/inutiliza"), campos));

        db::Transaction transacao(parametros.database(), db::Transaction::Nesting::Refuse);
        db::Query grava;
        grava.setSqlText(QStringLiteral(
            "INSERT INTO MERVA_FIS.CTE_INUTILIZACAO (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, NUMERO_FINAL, "
            "DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, ID_ENTIDADE_EMIT) VALUES "
            "(MERVA_FIS.SQ_CTE_INUTILIZACAO.NEXTVAL, :SERIE, :NUMERO_INICIAL, :NUMERO_FINAL, SYSDATE, USER, "
            ":MOTIVO, :CODIGO_EMPRESA, :NUMERO_PROTOCOLO, :ID_ENTIDADE_EMIT)"));
        grava.paramByName(QStringLiteral("SERIE")).setAsString(faixa.serie.trimmed());
        grava.paramByName(QStringLiteral("NUMERO_INICIAL")).setAsFloat(faixa.numeroInicial.trimmed().toDouble());
        grava.paramByName(QStringLiteral("NUMERO_FINAL")).setAsFloat(faixa.numeroFinal.trimmed().toDouble());
        grava.paramByName(QStringLiteral("MOTIVO")).setAsString(faixa.motivo);
        // The range always keeps the company it was typed for.
        grava.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(faixa.codigoEmpresa);
        grava.paramByName(QStringLiteral("NUMERO_PROTOCOLO")).setAsString(lido.protocolo);
        grava.paramByName(QStringLiteral("ID_ENTIDADE_EMIT")).setAsFloat(faixa.idEntidadeEmit);
        grava.execSql();
        transacao.commit();
        avisosUsuario().informacao(lido.mensagem);
        return lido;
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        avisosUsuario().erro(QStringLiteral("Problemas ao inutilizar faixa de numeração!\r") + platform::messageOf(e));
        return std::nullopt;
    }
}
