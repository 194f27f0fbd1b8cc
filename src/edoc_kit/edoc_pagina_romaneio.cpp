/*
 * Lists the notes of the load lists and adds to the base page the undoing of an invoicing, the
 * carrier's e-mail and a limit on ticking. Moving to another row calls exibirRomaneioDaLinha with
 * the load number the page keeps. Selecting also counts the ticked redelivery notes, and
 * desfazerFaturamento is given that count.
 */
#include "edoc_kit/edoc_pagina_romaneio.h"

#include "edoc_core/email_transportadora.h"
#include "edoc_frame/moldura_edoc.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace edoc {

namespace {

constexpr int kMaximoEnvio = 50;

} // namespace

PaginaRomaneio::PaginaRomaneio(IMolduraManager& moldura, kit::IKitNFe& spdNFe, QWidget* aba)
    : PaginaListaNotas(moldura, TipoPagina::Romaneio, spdNFe, aba, "Q_Romaneio", "cxGridDBTVRomaneio",
                       sql_nfe::romaneio())
{
    btnDesfazer = new QPushButton(QStringLiteral("Desfazer Faturamento"), aba);
    btnDesfazer->setObjectName(QStringLiteral("btnDesfazer"));
    btnDesfazer->setAutoDefault(false);
    auto* layout = static_cast<QVBoxLayout*>(aba->layout());
    // count() - 1 is the grid's place, so the button lands between the observation button's row
    // and the grid.
    layout->insertWidget(layout->count() - 1, btnDesfazer, 0, Qt::AlignLeft);
    ui::connectGuarded(btnDesfazer, &QPushButton::clicked, this, &PaginaRomaneio::btnDesfazerClick);
    lista()->afterScroll = [this](db::DataSet& romaneio) { Q_RomaneioAfterScroll(romaneio); };
}

void PaginaRomaneio::Q_RomaneioAfterScroll(db::DataSet& romaneio)
{
    exibirRomaneioDaLinha(romaneio, v_sequencial_romaneio_selecionado);
}

void PaginaRomaneio::btnDesfazerClick()
{
    // Selecting comes first because it refreshes the count passed on the next line. The plain
    // reopening afterwards brings the default ticks, not the user's.
    selecionarNotasRomaneio();
    desfazerFaturamento(V_QtdeReentradaSelecionado);
    reabrirLista();
}

// The id is ignored, and an empty list answers false without a warning.
bool PaginaRomaneio::abrir(int)
{
    IMolduraManager& m = moldura();
    m.exibirBotao(BotaoManager::Selecao, true);
    m.exibirBotao(BotaoManager::Comprovante, true);
    m.exibirBotao(BotaoManager::ExportaRomaneio, true);
    // Opening shows the first load list's trip and manifests, as any move to another does.
    v_sequencial_romaneio_selecionado = 0;
    reabrirLista();
    if (lista()->isEmpty())
        return false;
    lista()->first();
    prepararNFe();
    return true;
}

void PaginaRomaneio::aoFechar()
{
    LimpaClausulaIn(14);
}

// Counts the rows that are both ticked and marked "Sim": with Sim, Não and Sim ticked, the count
// is 2. It restarts at 0, so repeated calls do not add up.
void PaginaRomaneio::selecionarNotasRomaneio()
{
    V_QtdeReentradaSelecionado = 0;
    const QList<double> marcados = idsMarcados();
    const int id = lista()->fieldByName(QStringLiteral("ID_NOTA_FISCAL")).index();
    const int reentrega = lista()->fieldByName(QStringLiteral("REENTREGA")).index();
    const int linhas = grade_()->dataModel()->rowCount();
    for (int linha = 0; linha < linhas; ++linha)
        if (marcados.contains(lista()->rowValueAt(linha, id).toDouble()) &&
            lista()->rowValueAt(linha, reentrega).toString() == QLatin1String("Sim"))
            ++V_QtdeReentradaSelecionado;
    selecao()->selecionar(marcados);
}

db::Query* PaginaRomaneio::selecionar()
{
    selecionarNotasRomaneio();
    return selecao()->Q_NFeSelecionada;
}

// With 60 rows, Yes ticks positions 0 to 49 and unticks the other ten, while No ticks all 60.
// Exactly 50 rows, or unticking, raises no question.
void PaginaRomaneio::marcarRomaneio(int valor)
{
    reabrirLista();
    lista()->first();
    // A send takes 50 notes at most: the user may tick only the first 50 the grid shows.
    if (valor == 1 && grade_()->dataModel()->rowCount() > kMaximoEnvio &&
        ui::confirmation(QStringLiteral("Deseja selecionar apenas as 50 primeiras NFe´s ?"),
                         ui::Buttons(ui::Button::Yes) | ui::Button::No,
                         QStringLiteral("Atenção")) == ui::Button::Yes) {
        marcarLinhas([](int posicao, int) { return posicao < kMaximoEnvio ? 1 : 0; });
        return;
    }
    marcarLinhas([valor](int, int) { return valor; });
}

void PaginaRomaneio::inverterRomaneio()
{
    inverter();
}

void PaginaRomaneio::EnviarEmailTransportadora()
{
    ::EnviarEmailTransportadora(*selecionar(), moldura());
}

} // namespace edoc
