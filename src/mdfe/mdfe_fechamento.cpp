// Release for issue and return to typing of a manifest, with the checks a release needs.

#include "frame/U_MERVA.h"
#include "mdfe/mdfe_leiaute.h"
#include "mdfe/mdfe_manifesto.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

namespace mdfe {

namespace {

bool algumPreenchido(db::DataSet& conjunto, const QString& campo)
{
    if (!conjunto.active())
        return false;
    const int coluna = conjunto.fieldByName(campo).index();
    for (int i = 0; i < conjunto.recordCount(); ++i)
        if (!conjunto.rowValueAt(i, coluna).toString().trimmed().isEmpty())
            return true;
    return false;
}

void reabreComOsMesmosParametros(db::DataSet& conjunto)
{
    conjunto.close();
    conjunto.open();
}

} // namespace

void Manifesto::validaContratante()
{
    reabreComOsMesmosParametros(*Q_Documentos);
    // Whether the manifest carries CT-e is read from its stored documents, not from the document
    // kind the editor happens to show.
    db::Query ctes;
    ctes.setSqlText(sql::quantidadeCTe());
    ctes.paramByName(QStringLiteral("ID_MDFE")).setValue(id());
    ctes.open();
    const bool temCTe = ctes.fieldByName(QStringLiteral("QUANTIDADE")).asInteger() > 0;
    if (!temCTe || (Q_Contratante->active() && !Q_Contratante->isEmpty()))
        return;
    if (algumPreenchido(*Q_ValePedagio, QStringLiteral("VALE_PEDAGIO_RESPONSAVEL_CNPJ")) ||
        algumPreenchido(*Q_MDfeCiot, QStringLiteral("CNPJ_RESPONSAVEL_CIOT")))
        return;
    ui::warning(
        QStringLiteral("Atenção! É obrigatório informar o contratante caso os campos relativos a CIOT e "
                       "CNPJ responsável e o vale pedágio não forem informados!"));
    throw platform::Abort();
}

void Manifesto::validaDocumentosEmPapel()
{
    db::Query papel;
    papel.setSqlText(sql::documentosEmPapel());
    papel.paramByName(QStringLiteral("ID_MDFE")).setValue(id());
    papel.open();
    QStringList documentos;
    for (; !papel.eof(); papel.next())
        documentos.append(QStringLiteral("%1 nº %2 série %3")
                              .arg(papel.fieldByName(QStringLiteral("MODELO_TIPO")).asInteger() == 2 ? QStringLiteral("CT")
                                                                                                      : QStringLiteral("NF"),
                                   papel.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString(),
                                   papel.fieldByName(QStringLiteral("SERIE")).asString()));
    if (documentos.isEmpty())
        return;
    ui::warning(QStringLiteral("Atenção! O MDF-e (leiaute 3.00) não aceita documentos em papel. Retire do manifesto "
                               "antes de liberá-lo: ") +
                documentos.join(QStringLiteral("; ")) + QLatin1Char('.'));
    throw platform::Abort();
}

void Manifesto::validaProprietarios()
{
    db::Query proprietarios;
    proprietarios.setSqlText(sql::proprietariosDosVeiculos());
    proprietarios.paramByName(QStringLiteral("ID_MDFE")).setValue(id());
    proprietarios.open();
    for (; !proprietarios.eof(); proprietarios.next()) {
        const QString documento = proprietarios.fieldByName(QStringLiteral("CPF_CNPJ")).asString();
        const bool pessoaFisica = proprietarios.fieldByName(QStringLiteral("TIPO_ENTIDADE")).asString() == QLatin1String("F");
        const bool valido = pessoaFisica ? cpfValido(documento) : ValidaCNPJ(documento);
        if (valido)
            continue;
        ui::warning(QStringLiteral("Atenção! O %1 do \"Proprietário\" %2 do veículo %3 não é válido: confira os dígitos "
                                   "verificadores no cadastro do proprietário antes de liberar o MDF-e.")
                        .arg(pessoaFisica ? QStringLiteral("CPF") : QStringLiteral("CNPJ"),
                             proprietarios.fieldByName(QStringLiteral("NOME")).asString(),
                             proprietarios.fieldByName(QStringLiteral("PLACA")).asString()));
        throw platform::Abort();
    }
}

void Manifesto::validaAverbacao()
{
    reabreComOsMesmosParametros(*Q_Documentos);
    if (campo("TIPO_EMITENTE").asInteger() != 1)
        return;
    db::Query averbacoes;
    averbacoes.setSqlText(sql::averbacoesDoManifesto());
    averbacoes.paramByName(QStringLiteral("ID_MDFE")).setValue(id());
    averbacoes.open();
    if (!averbacoes.isEmpty())
        return;
    ui::warning(
        QStringLiteral("Atenção! É obrigatório informar a averbação do seguro quando o emitente se trata "
                       "de um prestador de serviços!"));
    throw platform::Abort();
}

void Manifesto::fecharReabrirMDFe(frame::OperacaoFechamento operacao, qint64 idMdfe)
{
    using frame::OperacaoFechamento;
    using frame::SituacaoFechamento;
    if (operacao == OperacaoFechamento::Liberar) {
        validaDocumentosEmPapel();
        validaProprietarios();
        validaContratante();
        validaAverbacao();
    }
    const bool libera = operacao == OperacaoFechamento::Liberar && fechamento() == SituacaoFechamento::Aberto;
    const bool retorna =
        operacao == OperacaoFechamento::Retornar && fechamento() == SituacaoFechamento::Liberado;
    if (!libera && !retorna)
        return;
    db::Query bloco;
    bloco.setSqlText(sql::fecharReabrir());
    bloco.paramByName(QStringLiteral("p_id_mdfe")).setAsInteger(idMdfe);
    try {
        bloco.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Problemas ao Fechar MDFe!\r") + platform::messageOf(e));
    }
}

} // namespace mdfe
