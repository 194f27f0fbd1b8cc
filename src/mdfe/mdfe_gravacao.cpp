// How a new manifest starts and what every post of a manifest row must satisfy, whoever posts it:
// the editor's save, a tick in the list or the list's selection routines.

#include "frame/U_MERVA.h"
#include "frame/U_Utilitarios.h"
#include "mdfe/mdfe_entidade.h"
#include "mdfe/mdfe_manifesto.h"
#include "mdfe/mdfe_rotinas.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

#include <QWidget>

namespace mdfe {

namespace {

void exige(bool condicao, const QString& mensagem)
{
    if (condicao)
        return;
    ui::error(mensagem);
    throw platform::Abort();
}

bool acimaDeZero(const db::Field& campo)
{
    return !campo.isNull() && campo.asFloat() > 0;
}

bool temDigitos(const db::Field& campo)
{
    return !campo.isNull() && !SomenteNumeros(campo.asString()).isEmpty();
}

} // namespace

void Manifesto::preenchePadroes()
{
    campo("ID_MDFE").setAsInteger(GeraSequencial(QStringLiteral("merva_fis.sq_mdfe")));
    const QVariant empresa = m_lista.empresaSelecionada();
    campo("CODIGO_EMPRESA").setValue(empresa);
    campo("ORIGEM").setAsString(QStringLiteral("M"));
    campo("SITUACAO_FECHAMENTO").setAsString(frame::letra(frame::SituacaoFechamento::Aberto));
    campo("SITUACAO_MDFE").setAsString(frame::letra(frame::SituacaoDocumento::EmDigitacao));
    campo("TIPO_EMITENTE").setAsInteger(1);
    campo("ESPECIE").setAsString(QStringLiteral("MDF"));
    campo("SITUACAO_DESCRICAO").setAsString(frame::legenda(frame::SituacaoDocumento::EmDigitacao));
    campo("SELECAO").setAsInteger(0);
    campo("DATA_EMISSAO").setAsDateTime(BuscaDataHoraServidor());
    campo("MODALIDADE_TRANSPORTE").setAsInteger(1);
    campo("FORMA_EMISSAO").setAsInteger(1);
    campo("DESC_FORMA_EMISSAO").setAsString(QStringLiteral("Normal"));
    campo("PROCESSO_EMISSAO").setAsInteger(0);
    campo("PROCESSO_EMISSAO_VERSAO").setAsString(QStringLiteral("3.00"));
    campo("DATA_CRIACAO").setAsDateTime(BuscaDataHoraServidor());
    campo("DATA_SAIDA").setValue(campo("DATA_EMISSAO").value());
    campo("USUARIO_CRIACAO").setAsString(BuscaUsuarioBanco());
    for (const char* total :
         {"TOTAL_QUANTIDADE_CTE", "TOTAL_QUANTIDADE_CT", "TOTAL_QUANTIDADE_NFE", "TOTAL_QUANTIDADE_NF",
          "TOTAL_VALOR_MERCADORIA_TRANSP", "TOTAL_PESO_BRUTO_CARGA"})
        campo(total).setAsInteger(0);
    campo("TOTAL_UNIDADE_MEDIDA_CARGA").setAsString(QStringLiteral("01"));
    campo("TIPO_TRANSPORTADOR").setAsString(QStringLiteral("NS"));

    const QVariant ambiente =
        BuscaValorCampo(QStringLiteral("MERVA_NFE.PARAMETROS"), QStringLiteral("IDENTIFICACAO_AMBIENTE_MDFE"),
                        QStringLiteral("CODIGO_EMPRESA"), QString(), empresa);
    if (ambiente.isNull()) {
        ui::warning(
            QStringLiteral("Atenção! Não foi possível obter a Identificação Ambiente de Transmissão do "
                           "MDFe! Verifique nos parâmetros."));
        m_linha.cancel();
        throw platform::Abort();
    }
    campo("TIPO_AMBIENTE").setValue(ambiente);
}

void Manifesto::verificaGravacao()
{
    // The editor's state lists hold the chosen states, whatever the manifest's closing state.
    if (emEdicao()) {
        if (const std::optional<QVariant> orgao = m_edicao->orgaoUfInicial())
            campo("UF_CARREGAMENTO_INICIAL_CODIGO").setValue(*orgao);
        if (const std::optional<QVariant> orgao = m_edicao->orgaoUfFinal())
            campo("UF_DESCARREGAMENTO_FINAL_COD").setValue(*orgao);
    }

    // A manifest released for issue is no longer typed: nothing to check.
    if (fechamento() == frame::SituacaoFechamento::Liberado)
        return;

    // What is stored (and goes to the tax authority) follows the documents stored so far, as
    // showing "Totais" does, whether or not the user went there.
    if (emEdicao())
        atualizaTotais(false);

    exigeEntidadeAtiva(campo("EMITENTE_ID_ENTIDADE").value(), Entidade::Emitente);

    const QString produto = campo("CODIGO_PRODUTO").asString();
    if (!produto.trimmed().isEmpty()) {
        const QVariant sequencial =
            BuscaValorCampo(QStringLiteral("MERVA_VEN.PRODUTO"), QStringLiteral("SEQUENCIAL_PRODUTO"),
                            QStringLiteral("CODIGO_PRODUTO"), QString(), produto);
        if (sequencial.isNull())
            exigeProduto(QStringLiteral("ATENÇÃO! Produto Predominante não localizado, por favor verifique!"),
                         true);
        campo("SQ_PRODUTO_PREDOMINANTE").setValue(sequencial);
        campo("GTIN").setAsString(
            BuscaGTINProduto(int(campo("CODIGO_EMPRESA").asInteger()), SomenteNumeros(produto).toInt()));
        campo("PRODUTO_PREDOMINANTE")
            .setValue(BuscaValorCampo(QStringLiteral("MERVA_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                                      QStringLiteral("SEQUENCIAL_PRODUTO"), QString(), sequencial));
    } else if (campo("PRODUTO_PREDOMINANTE").asString().trimmed().isEmpty()) {
        exigeProduto(
            QStringLiteral("ATENÇÃO! É necessário informar o Produto Predominante, por favor verifique."),
            false);
    } else {
        campo("SQ_PRODUTO_PREDOMINANTE").clear();
    }

    exige(acimaDeZero(campo("ID_CLASSIFICACAO_FISCAL")),
          QStringLiteral("Atenção! É Necessário Informar a Classificação Fiscal. Por favor Verifique! "));
    exige(acimaDeZero(campo("TIPO_CARGA")),
          QStringLiteral("Atenção! É Necessário Informar o Tipo Carga. Por favor Verifique! "));
    exige(temDigitos(campo("CEP_INICIAL")),
          QStringLiteral("Atenção! É Necessário Informar o CEP Inicial. Por favor Verifique! "));
    exige(temDigitos(campo("CEP_FINAL")),
          QStringLiteral("Atenção! É Necessário Informar o CEP Final. Por favor Verifique! "));
}

void Manifesto::exigeProduto(const QString& mensagem, bool caladoComFoco) const
{
    QWidget* edit = m_edicao ? m_edicao->controleProduto() : nullptr;
    // While the product's edit has the focus, the post stops without a message.
    if (!(caladoComFoco && edit && edit->hasFocus())) {
        ui::warning(mensagem);
        if (emEdicao() && edit && edit->isEnabled() && edit->isVisible() &&
            edit->focusPolicy() != Qt::NoFocus)
            edit->setFocus();
    }
    throw platform::Abort();
}

} // namespace mdfe
