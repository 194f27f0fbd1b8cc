#include "edoc_core/nfe/boletos_notas_servidor.h"

#include "edoc_core/cores_log.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QScopeGuard>

namespace {

const QString kIdNotaBoleto = QStringLiteral("ID_NOTA_FISCAL");

// Whether the note has its digitable line (its slip was made before): the note's `linha_digitavel`,
// read afresh, so that a selection opened before the slips were made answers as the database does.
bool notaComLinhaDigitavel(double id_nota)
{
    db::Query q;
    q.setSqlText(QStringLiteral(
        "SELECT /*PRG#5312*/ MERVA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(N.SEQUENCIAL_NOTA) "
        "LINHA_DIGITAVEL FROM MERVA_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL = :ID_NOTA"));
    q.paramByName(QStringLiteral("ID_NOTA")).setAsFloat(id_nota);
    q.open();
    return !q.isEmpty() && !q.fields(0).asString().trimmed().isEmpty();
}

} // namespace

QString tipoRemessaNotas(db::DataSet& notas)
{
    LimpaClausulaIn(7);
    for (notas.first(); !notas.eof(); notas.next())
        InsereClausulaIn(7, notas.fieldByName(kIdNotaBoleto).asFloat());
    const auto limpa = qScopeGuard([] { LimpaClausulaIn(7); });
    db::Query q;
    q.setSqlText(QStringLiteral(
        "SELECT /*PRG#5312*/ C.TIPO_REMESSA FROM MERVA_MAT.NOTA_SAIDA S "
        "JOIN MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA "
        "JOIN MERVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
        "JOIN MERVA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = "
        "NVL(T.SEQ_CONTA_CORRESPONDENTE, T.SEQUENCIAL_CONTA_CORRENTE) "
        "WHERE S.ID_NOTA_FISCAL IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = 7) "
        "ORDER BY T.SEQUENCIAL_TITULO_RECEBER"));
    q.open();
    const QString tipo = q.isEmpty() ? QString() : q.fields(0).asString().trimmed();
    return tipo.isEmpty() ? QStringLiteral("SM") : tipo;
}

bool verificarHomologacaoBoletosNotas()
{
    db::Query grupos;
    grupos.setSqlText(QStringLiteral(
        "SELECT /*PRG#5312*/ T.ID_ESPECIE_COBRANCA, "
        "NVL(T.SEQ_CONTA_CORRESPONDENTE, T.SEQUENCIAL_CONTA_CORRENTE) SEQUENCIAL_CONTA_CORRENTE, "
        "C.NUMERO_CONTA || '-' || C.DIGITO_CONTA CONTA, T.SUPPLIER_CODIGO_AUTORIZACAO "
        "FROM MERVA_MAT.NOTA_SAIDA S "
        "JOIN MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA "
        "JOIN MERVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
        "LEFT JOIN MERVA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = "
        "NVL(T.SEQ_CONTA_CORRESPONDENTE, T.SEQUENCIAL_CONTA_CORRENTE) "
        "WHERE S.ID_NOTA_FISCAL IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = 7) "
        "GROUP BY T.ID_ESPECIE_COBRANCA, NVL(T.SEQ_CONTA_CORRESPONDENTE, T.SEQUENCIAL_CONTA_CORRENTE), "
        "C.NUMERO_CONTA || '-' || C.DIGITO_CONTA, T.SUPPLIER_CODIGO_AUTORIZACAO"));
    grupos.open();
    bool aprovado = false;
    for (grupos.first(); !grupos.eof(); grupos.next()) {
        if (!grupos.fieldByName(QStringLiteral("SUPPLIER_CODIGO_AUTORIZACAO")).asString().trimmed().isEmpty()) {
            aprovado = true;
            continue;
        }
        aprovado = VerificaHomologacaoBoleto(grupos.fieldByName(QStringLiteral("CONTA")).asString(), true,
                                             grupos.fieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).asFloat(),
                                             grupos.fieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).asFloat());
        if (!aprovado)
            break;
    }
    return aprovado;
}

void gerarBoletosLocais(db::DataSet& notas, TOperacaoBoleto operacao, const QString& tipoRemessa, IExibirLog& log)
{
    try {
        const auto limpa = qScopeGuard([] {
            LimpaClausulaIn(7);
            LimpaClausulaIn(9);
        });
        LimpaClausulaIn(7);
        LimpaClausulaIn(9);
        for (notas.first(); !notas.eof(); notas.next())
            if (notas.fieldByName(QStringLiteral("SITUACAO")).asString().startsWith(QLatin1Char('A')))
                InsereClausulaIn(7, notas.fieldByName(kIdNotaBoleto).asFloat());
        // Card receivables are paid at the card's operator: no slip.
        db::Query financeiros;
        financeiros.setSqlText(QStringLiteral(
            "SELECT /*PRG#5312*/ N.CODIGO_EMPRESA, S.SEQUENCIAL_NOTA_SAIDA, "
            "CASE WHEN EXISTS (SELECT 1 FROM MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
            "JOIN MERVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
            "JOIN MERVA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA "
            "WHERE R.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA AND E.TIPO = 'CA') THEN 'S' ELSE 'N' END DUPLICATA "
            "FROM MERVA_MAT.NOTA_SAIDA S JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
            "WHERE S.ID_NOTA_FISCAL IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = 7) "
            "ORDER BY S.SEQUENCIAL_NOTA_SAIDA"));
        financeiros.open();
        bool alguma = false;
        double empresa = 0;
        for (financeiros.first(); !financeiros.eof(); financeiros.next()) {
            if (empresa == 0)
                empresa = financeiros.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
            if (financeiros.fieldByName(QStringLiteral("DUPLICATA")).asString() == QLatin1String("S"))
                continue;
            InsereClausulaIn(9, financeiros.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).asFloat());
            alguma = true;
        }
        if (tipoRemessa != QLatin1String("SM") || !alguma)
            return;
        std::unique_ptr<IImpressaoBoleto> boletos = criarImpressaoBoleto();
        if (!boletos)
            throw platform::Error(QStringLiteral("A geração de boletos não está disponível nesta instalação."));
        const auto fecha = qScopeGuard([&boletos] { boletos->fecharConsultas(); });
        boletos->setEmpresa(empresa);
        boletos->SetEnviaBoletoApenasSeNaoExistir(1);
        log.exibirLog(QString());
        if (!verificarHomologacaoBoletosNotas())
            return;
        log.exibirLog(QStringLiteral("Iniciando geração e envio dos Boletos..."));
        if (boletos->GerenciarGeracaoBoleto(operacao, true, false))
            log.exibirLog(QStringLiteral("Geração dos Boletos Concluída..."), edoc::cor::sucesso());
        else
            log.exibirLog(QStringLiteral("Falha no Envio dos Boletos!"), edoc::cor::falha());
    } catch (const std::exception& e) {
        log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}

void gerarBoletosNotas(db::DataSet& notas, IExibirLog& log,
                       const std::function<void(db::DataSet& notas)>& registrarPlugBoleto)
{
    try {
        const QString tipo = tipoRemessaNotas(notas);
        if (tipo == QLatin1String("PM") || tipo == QLatin1String("PA") || tipo == QLatin1String("PG")) {
            if (registrarPlugBoleto)
                registrarPlugBoleto(notas);
        } else if (tipo == QLatin1String("SM")) {
            notas.first();
            const bool jaGerado = !notas.eof() && notaComLinhaDigitavel(notas.fieldByName(kIdNotaBoleto).asFloat());
            gerarBoletosLocais(notas, jaGerado ? TOperacaoBoleto::opReenviar : TOperacaoBoleto::opEnviar, tipo, log);
        }
    } catch (const std::exception& e) {
        log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}
