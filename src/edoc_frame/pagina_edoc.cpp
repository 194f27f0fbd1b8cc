/*
 * Supplies what a document page does when its kind has nothing of its own, together with a few
 * flows shared between kinds. The button operations end in naoDisponivel, which throws, while the
 * hooks for opening, closing, row changes and ticks do nothing or give an empty answer, so a
 * derived page overrides just what its kind needs. The shared flows reach the documents through
 * the virtual queryPrincipal and selecionar, and so work on whatever the derived page returns.
 * Failures travel as exceptions, and a flow that has locked buttons or owes a closing step settles
 * that before rethrowing.
 */
#include "edoc_frame/pagina_edoc.h"

#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/avisos_usuario.h"
#include "edoc_core/faturamento/data_faturamento.h"
#include "edoc_core/faturamento/desfazer_faturamento.h"
#include "edoc_core/faturamento/envio_arquivo_expedicao.h"
#include "edoc_frame/moldura_edoc.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"

namespace edoc {

PaginaEdoc::PaginaEdoc(IMolduraManager& moldura, TipoPagina tipo, QWidget* aba)
    : m_moldura(moldura), m_tipo(tipo), m_aba(aba)
{
}

PaginaEdoc::~PaginaEdoc() = default;

QString PaginaEdoc::nomeDocumento() const
{
    // There is no default case: a kind not listed here gets the empty text below, and messages
    // built from it would lack the page's name.
    switch (m_tipo) {
    case TipoPagina::NFe:
        return QStringLiteral("NF-e");
    case TipoPagina::CTe:
        return QStringLiteral("CT-e");
    case TipoPagina::NFSe:
        return QStringLiteral("NFS-e");
    case TipoPagina::Romaneio:
        return QStringLiteral("Romaneio");
    case TipoPagina::OrdemCompra:
        return QStringLiteral("Ordem de Compra");
    case TipoPagina::Viagem:
        return QStringLiteral("Viagem");
    case TipoPagina::MDFe:
        return QStringLiteral("MDF-e");
    case TipoPagina::DFe:
        return QStringLiteral("DF-e");
    }
    return {};
}

void PaginaEdoc::naoDisponivel(const QString& operacao) const
{
    // Both markers are filled in a single pass, so a percent sign inside the operation's name is
    // not taken for a marker. Since this throws, callers that must return a value can end with
    // this call.
    throw platform::Error(QStringLiteral("A operação \"%1\" ainda não está disponível na página %2 do Gerenciador "
                                         "e-Doc.")
                              .arg(operacao, nomeDocumento()));
}

bool PaginaEdoc::abrir(int)
{
    // True lets the form be shown, so a page with nothing to prepare needs no override.
    return true;
}

void PaginaEdoc::aoFechar() {}

TNFe PaginaEdoc::resultadoNFe() const
{
    return {};
}

void PaginaEdoc::aoAtivar() {}

db::DataSet* PaginaEdoc::queryPrincipal() const
{
    return nullptr;
}

QAbstractItemView* PaginaEdoc::grade() const
{
    return nullptr;
}

QAbstractButton* PaginaEdoc::botaoObservacao() const
{
    return nullptr;
}

db::Query* PaginaEdoc::selecionar()
{
    // A page without a selection throws here rather than handing its caller a null pointer.
    naoDisponivel(QStringLiteral("Seleção de documentos"));
}

void PaginaEdoc::linhaRemarcada(db::DataSet&) {}

void PaginaEdoc::enviar()
{
    naoDisponivel(QStringLiteral("Envia"));
}

void PaginaEdoc::resolver()
{
    naoDisponivel(QStringLiteral("Resolve"));
}

void PaginaEdoc::cancelar()
{
    naoDisponivel(QStringLiteral("Cancela"));
}

void PaginaEdoc::reenviarEmail()
{
    naoDisponivel(QStringLiteral("Reenvia Email"));
}

void PaginaEdoc::inutilizar()
{
    naoDisponivel(QStringLiteral("Inutiliza"));
}

void PaginaEdoc::exportarXml()
{
    naoDisponivel(QStringLiteral("Exporta XML"));
}

void PaginaEdoc::imprimir()
{
    naoDisponivel(QStringLiteral("Imprime"));
}

void PaginaEdoc::preview()
{
    naoDisponivel(QStringLiteral("Preview"));
}

void PaginaEdoc::encerrar()
{
    naoDisponivel(QStringLiteral("Encerra"));
}

void PaginaEdoc::exibirStatusServico()
{
    naoDisponivel(QStringLiteral("Atualiza"));
}

void PaginaEdoc::incluirCondutor()
{
    naoDisponivel(QStringLiteral("Inserir Condutor"));
}

void PaginaEdoc::selecionarTodos() {}

void PaginaEdoc::desmarcarTodos() {}

void PaginaEdoc::inverterSelecao() {}

void PaginaEdoc::controlarDataFaturamento(const QString& dataFaturamento, int codigoEmpresa)
{
    // The notes issued normally must leave on the open billing day; contingency notes are exempt.
    db::DataSet* lista = queryPrincipal();
    // With no list, or a closed one, there are no dates to check and the call simply ends.
    if (!lista || !lista->active())
        return;
    // The walk covers the whole list, ticked or not, and moves its current row; a completed walk
    // leaves it past the last one.
    for (lista->first(); !lista->eof(); lista->next()) {
        if (lista->fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger() != 1)
            continue;
        // Only the day is checked: a departure on 05/03 at 14:30 is passed on as the text of that
        // day, without the time.
        const QDateTime saida = lista->fieldByName(QStringLiteral("DATA_SAIDA_ENTRADA")).asDateTime();
        validarDataFaturamento(dataFaturamento, saida.date().toString(QStringLiteral("dd/MM/yyyy")), codigoEmpresa);
    }
}

void PaginaEdoc::EnviarEmailTransportadora()
{
    naoDisponivel(QStringLiteral("E-mail da transportadora"));
}

void PaginaEdoc::enviarArquivosExpedicao()
{
    db::Query* notas = selecionar();
    if (!notas)
        return;
    EnvioArquivoExpedicao envio(moldura(), GetNomeDiretorioTemp());
    // The order number comes from the list's current row, not from the selection, and is left as
    // constructed when the list has no such column.
    if (db::DataSet* lista = queryPrincipal(); lista && lista->active())
        if (const db::Field* pedido = lista->findField(QStringLiteral("NUMERO_PEDIDO")))
            envio.numeroPedido = pedido->asString();
    envio.enviarArquivoExpedicao(*notas);
}

void PaginaEdoc::desfazerFaturamento(int reentregasMarcadas)
{
    db::Query* selecao = selecionar();
    db::DataSet* lista = queryPrincipal();
    // naoDisponivel does not return, so both pointers can be used freely from here on.
    if (!selecao || !lista)
        naoDisponivel(QStringLiteral("Desfazer Faturamento"));
    // MDF-e and CT-e are checked as themselves; every other kind, Romaneio included, is checked as
    // notes.
    verificaSelecaoFaturamento(*selecao, m_tipo == TipoPagina::MDFe  ? PaginaFaturamento::MDFe
                                         : m_tipo == TipoPagina::CTe ? PaginaFaturamento::CTe
                                                                     : PaginaFaturamento::Notas);
    const db::Field* reentregas = lista->findField(QStringLiteral("QTDE_REENTREGA"));
    // A refusal leaves before the buttons are locked, so there is nothing to restore on this path.
    if (!confirmarDesfazerFaturamento(reentregas ? int(reentregas->asInteger()) : 0, reentregasMarcadas))
        throw platform::Abort();
    m_moldura.habilitarBotoesOperacao(false, false);
    try {
        desfazerFaturamentoRomaneio(*lista);
    } catch (...) {
        // A failure must not leave the buttons locked: both flags go back on here, whereas after
        // success the second one stays off.
        m_moldura.habilitarBotoesOperacao(true, true);
        throw;
    }
    avisosUsuario().informacao(QStringLiteral("Processamento Concluído!"));
    m_moldura.habilitarBotoesOperacao(true, false);
}

void PaginaEdoc::documentos()
{
    naoDisponivel(QStringLiteral("Documentos"));
}

bool PaginaEdoc::carregarCTeRomaneio(int)
{
    return false;
}

void PaginaEdoc::executarEDepois(const std::function<void()>& operacao, const std::function<void()>& depois)
{
    try {
        operacao();
    } catch (...) {
        // A second failure is swallowed here so that the `throw` below still carries the first
        // one.
        try {
            depois();
        } catch (...) {
            // The operation's failure is the one to report.
        }
        throw;
    }
    // This call stays outside the try: a failure of `depois` after a successful operation reaches
    // the caller, and `depois` is not run twice.
    depois();
}

void PaginaEdoc::exibirRomaneioDaLinha(db::DataSet& romaneio, int& selecionado)
{
    // Disabled controls are the sign that code is walking the rows, as marcarLinhas does in the
    // MDF-e page.
    if (romaneio.isEmpty() || romaneio.controlsDisabled())
        return;
    const int sequencial = int(romaneio.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asInteger());
    if (sequencial == selecionado)
        return;
    // Stored before the frame is called, so an event for the same row raised meanwhile stops at
    // the test above. With 12 stored, row 12 does nothing and row 15 stores 15.
    selecionado = sequencial;
    // In a frame of another class the cast gives null, and the number is remembered without
    // anything being shown.
    if (auto* m = dynamic_cast<MolduraEdoc*>(&moldura()))
        m->exibirRomaneioEmVista(sequencial);
}

} // namespace edoc
