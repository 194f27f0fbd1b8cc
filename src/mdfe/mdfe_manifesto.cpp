#include "mdfe/mdfe_manifesto.h"

#include "frame/U_MERVA.h"
#include "frame/U_Utilitarios.h"
#include "mdfe/mdfe_detalhes_manifesto.h"
#include "mdfe/mdfe_entidade.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

namespace mdfe {

using frame::SituacaoDocumento;
using frame::SituacaoFechamento;

Manifesto::Manifesto(db::Query& linha, const SelecaoLista& lista, QObject* parent)
    : QObject(parent), Q_Documentos(detalhes::cria(this, detalhes::documentos(), [this] { return id(); })),
      Q_Motorista(detalhes::cria(this, detalhes::motorista(), [this] { return id(); })),
      Q_ValePedagio(detalhes::cria(this, detalhes::valePedagio(), [this] { return id(); })),
      Q_MDfeCiot(detalhes::cria(this, detalhes::ciot(), [this] { return id(); })),
      Q_Lacre(detalhes::cria(this, detalhes::lacre(), [this] { return id(); })),
      Q_Percurso(detalhes::cria(this, detalhes::percurso(), [this] { return id(); })),
      Q_Contratante(detalhes::cria(this, detalhes::contratante(), [this] { return id(); })),
      Q_mdfe_seguro(detalhes::cria(this, detalhes::seguro(), [this] { return id(); })),
      Q_PagamentoFrete(detalhes::cria(this, detalhes::pagamentoFrete(), [this] { return id(); })),
      Q_Totais(detalhes::consulta(this, "Q_Totais", sql::totais())), m_linha(linha), m_lista(lista)
{
    setObjectName(QStringLiteral("Manifesto"));
}

Manifesto::~Manifesto() = default;

bool Manifesto::emEdicao() const
{
    return m_edicao && m_edicao->mostrando();
}

db::Field& Manifesto::campo(const char* nome) const
{
    return m_linha.fieldByName(QLatin1String(nome));
}

QVariant Manifesto::id() const
{
    return campo("ID_MDFE").value();
}

std::optional<SituacaoDocumento> Manifesto::situacao() const
{
    return frame::situacaoDocumento(campo("SITUACAO_MDFE").asString());
}

std::optional<SituacaoFechamento> Manifesto::fechamento() const
{
    return frame::situacaoFechamento(campo("SITUACAO_FECHAMENTO").asString());
}

void Manifesto::reabre(db::Query& detalhe) const
{
    detalhes::reabre(detalhe, id());
}

void Manifesto::atualizaTotais(bool sempre)
{
    reabre(*Q_Totais);
    if (!m_linha.inEditOrInsert())
        return;
    const auto lido = [&](const char* nome) {
        const QVariant v = Q_Totais->fieldByName(QLatin1String(nome)).value();
        return v.isNull() ? 0.0 : v.toDouble();
    };
    const char* const contagens[][2] = {{"TOTAL_QUANTIDADE_CTE", "QUANTIDADE_CTE"},
                                        {"TOTAL_QUANTIDADE_CT", "QUANTIDADE_CT"},
                                        {"TOTAL_QUANTIDADE_NFE", "QUANTIDADE_NFE"},
                                        {"TOTAL_QUANTIDADE_NF", "QUANTIDADE_NF"}};
    for (const auto& par : contagens)
        campo(par[0]).setValue(lido(par[1]));
    const char* const somas[][2] = {{"TOTAL_VALOR_MERCADORIA_TRANSP", "VALOR_TOTAL_CARGA"},
                                    {"TOTAL_PESO_BRUTO_CARGA", "PESO_TOTAL_CARGA"}};
    for (const auto& par : somas) {
        db::Field& destino = campo(par[0]);
        if (sempre || destino.asFloat() == 0)
            destino.setValue(lido(par[1]));
    }
}

// ------------------------------------------------------------------------------------------------
// Emitter and numbering

void Manifesto::carregaDadosEmitente()
{
    db::Query emitente;
    emitente.setSqlText(sql::emitenteDoManifesto());
    emitente.paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(campo("CODIGO_EMPRESA").value());
    emitente.paramByName(QStringLiteral("CODIGO_ENTIDADE"))
        .setValue(campo("EMITENTE_CODIGO_ENTIDADE").value());
    emitente.open();

    const auto copia = [&](const char* destino, const QVariant& valor) { campo(destino).setValue(valor); };
    const auto lido = [&](const char* nome) { return emitente.fieldByName(QLatin1String(nome)).value(); };
    const char* const dadosEmitente[] = {"EMITENTE_ID_ENTIDADE",
                                         "EMITENTE_RAZAO_SOCIAL",
                                         "EMITENTE_CNPJ",
                                         "EMITENTE_INSCRICAO_ESTADUAL",
                                         "EMITENTE_ENDERECO",
                                         "EMITENTE_BAIRRO",
                                         "EMITENTE_MUNICIPIO_NOME",
                                         "EMITENTE_CEP",
                                         "EMITENTE_UF",
                                         "EMITENTE_UF_CODIGO_IBGE",
                                         "FUSO_HORARIO_EMITENTE",
                                         "EMITENTE_ENDERECO_NUMERO",
                                         "EMITENTE_PAIS"};
    const char* const dadosCategoria[] = {"SEQUENCIAL_CATEGORIA_PEDIDO", "DESC_CATEGORIA_PEDIDO",
                                          "MODELO_CODIGO_DOCUMENTO", "MODELO_ID_DOCUMENTO", "SERIE"};
    if (emitente.isEmpty()) {
        for (const char* nome : dadosEmitente)
            campo(nome).clear();
        copia("TIPO_EMITENTE", 1);
        copia("TIPO_TRANSPORTADOR", QStringLiteral("NS"));
        for (const char* nome : dadosCategoria)
            campo(nome).clear();
        return;
    }
    copia("EMITENTE_ID_ENTIDADE", lido("ID_ENTIDADE"));
    copia("EMITENTE_RAZAO_SOCIAL", lido("NOME"));
    copia("EMITENTE_CNPJ", lido("CPF_CNPJ"));
    copia("EMITENTE_INSCRICAO_ESTADUAL", SomenteNumeros(lido("INSCRICAO_ESTADUAL").toString()));
    copia("EMITENTE_ENDERECO", lido("ENDERECO"));
    copia("EMITENTE_BAIRRO", lido("BAIRRO"));
    copia("EMITENTE_MUNICIPIO_NOME", lido("CIDADE"));
    copia("EMITENTE_CEP", SomenteNumeros(lido("CEP").toString()));
    copia("EMITENTE_UF", lido("UF"));
    copia("EMITENTE_UF_CODIGO_IBGE", lido("CODIGO_ORGAO_SEFAZ"));
    copia("FUSO_HORARIO_EMITENTE", lido("FUSO_HORARIO"));
    copia("EMITENTE_ENDERECO_NUMERO", lido("NUMERO"));
    copia("EMITENTE_PAIS", lido("PAIS"));
    copia("TIPO_EMITENTE", lido("TIPO_EMITENTE"));
    copia("TIPO_TRANSPORTADOR", lido("TIPO_TRANSPORTADOR"));

    exigeEntidadeAtiva(lido("ID_ENTIDADE"), Entidade::Emitente);
    if (campo("NUMERO_MDFE").isNull()) {
        copia("SEQUENCIAL_CATEGORIA_PEDIDO", lido("SEQUENCIAL_CATEGORIA_PEDIDO"));
        copia("DESC_CATEGORIA_PEDIDO", lido("DESC_CATEGORIA_PEDIDO"));
        copia("TIPO_EMITENTE", lido("TIPO_EMITENTE").toDouble());
        copia("MODELO_CODIGO_DOCUMENTO", lido("CODIGO_MODELO"));
        copia("MODELO_ID_DOCUMENTO", lido("ID_MODELO_DOCUMENTO_EFD"));
        copia("SERIE", lido("SERIE"));
    }
    if (campo("SEQUENCIAL_CATEGORIA_PEDIDO").asFloat() > 0 && !campo("SERIE").asString().isEmpty() &&
        campo("NUMERO_MDFE").isNull())
        campo("NUMERO_MDFE")
            .setValue(GeraNumeroMdfe(campo("SERIE").asString(), QStringLiteral("MDF"),
                                     campo("EMITENTE_ID_ENTIDADE").asFloat()));
}

qint64 Manifesto::GeraNumeroMdfe(const QString& vSerie, const QString& vEspecie, double vEntidade) const
{
    db::Query numero;
    numero.setSqlText(sql::numeroManifesto());
    numero.paramByName(QStringLiteral("p_entidade")).setAsFloat(vEntidade);
    numero.paramByName(QStringLiteral("p_serie")).setAsString(vSerie);
    numero.paramByName(QStringLiteral("p_especie")).setAsString(vEspecie);
    numero.open();
    return numero.fieldByName(QStringLiteral("numeracao")).asInteger();
}

bool Manifesto::validaEmpresaEmitente() const
{
    if (m_linha.state() != db::DataSetState::Insert)
        return true;
    db::Query query;
    query.setSqlText(sql::empresaDoCnpj());
    query.paramByName(QStringLiteral("cnpj")).setValue(campo("EMITENTE_CNPJ").value());
    query.open();
    if (query.recordCount() != 1)
        return true;
    const QVariant selecionada = m_lista.empresaSelecionada();
    if (!selecionada.isNull() &&
        query.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat() == selecionada.toDouble())
        return true;
    ui::warning(QStringLiteral(
        "Operação não permitida! Empresa relacionada ao Emitente diferente da empresa selecionada!"));
    return false;
}

// ------------------------------------------------------------------------------------------------
// The release button

bool Manifesto::liberaOuRetornaDigitacao()
{
    const std::optional<SituacaoDocumento> atual = situacao();
    if (atual == SituacaoDocumento::Cancelado) {
        ui::warning(QStringLiteral("Atenção! Operação não permitida, o MDFe está cancelado!"));
        return false;
    }
    if (atual != SituacaoDocumento::EmDigitacao) {
        ui::warning(QStringLiteral("Atenção! Operação não permitida, o MDFe já foi transmitido!"));
        return false;
    }
    const QVariant idMdfe = id();
    fecharReabrirMDFe(fechamento() == SituacaoFechamento::Aberto ? frame::OperacaoFechamento::Liberar
                                                                 : frame::OperacaoFechamento::Retornar,
                      idMdfe.toLongLong());
    m_linha.close();
    m_linha.open();
    // Never go on editing whatever row the cursor found instead.
    if (!m_linha.locate(QStringLiteral("ID_MDFE"), idMdfe))
        throw platform::Error(QStringLiteral("MDFe %1 não localizado na lista.").arg(idMdfe.toString()));
    m_linha.edit();
    reabre(*Q_Contratante);
    return true;
}

} // namespace mdfe
