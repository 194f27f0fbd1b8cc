/*
 * Lists a single note in a grid and runs the NF-e operations on it. abrir sets the note's id on
 * the query and opens it; selecionar then passes that id to the selection object, whose query the
 * operations work on. Sending, resolving and cancelling go through executarEReabrir, which rereads
 * the page's query afterwards, while the e-mail and the XML export leave the grid as it was read.
 * When the host asks for the outcome, resultadoNFe queries the database again instead of relying
 * on the grid's row.
 */
#include "edoc_kit/edoc_pagina_nfe.h"

#include "edoc_core/forma_emissao.h"
#include "edoc_core/modos_emissao.h"
#include "edoc_core/rotinas_documentos.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/message_dialogs.h"

#include <QVBoxLayout>

namespace edoc {

// aba must already carry a QVBoxLayout: the cast at the end does not check it. Nothing is opened
// here, as the query still lacks the id that abrir supplies.
PaginaNFe::PaginaNFe(IMolduraManager& moldura, kit::IKitNFe& spdNFe, QWidget* aba)
    : PaginaEdoc(moldura, TipoPagina::NFe, aba), Q_NFe(new db::Query(this)), DS_NFe(new ui::DataSource(this)),
      selecao(new SelecaoNFe(this)), m_spdNFe(spdNFe)
{
    Q_NFe->setObjectName(QStringLiteral("Q_NFe"));
    Q_NFe->setSqlText(sql_nfe::nfe());
    Q_NFe->setCachedUpdates(true);
    // Hooked to the opening so that the format is set again each time executarEReabrir closes and
    // reopens the query.
    Q_NFe->afterOpen = [this](db::DataSet&) {
        Q_NFe->fieldByName(QStringLiteral("VALOR_TOTAL")).setDisplayFormat(QStringLiteral("#,0.00"));
    };
    DS_NFe->setObjectName(QStringLiteral("DS_NFe"));
    DS_NFe->setDataSet(Q_NFe);
    cxGridDBTVNFe = new ui::DBGrid(aba);
    cxGridDBTVNFe->setObjectName(QStringLiteral("cxGridDBTVNFe"));
    cxGridDBTVNFe->setDataSource(DS_NFe);
    const auto coluna = ui::DataSetModel::columnsOf(QStringLiteral("cxGridDBTVNFe"));
    cxGridDBTVNFe->setColumns({coluna("TIPO_NOTA", QStringLiteral("Tipo")), coluna("SERIE", QStringLiteral("Série")),
                               coluna("NUMERO_DOCUMENTO", QStringLiteral("Documento")),
                               coluna("SITUACAO_NOTA", QStringLiteral("Situação")),
                               coluna("MODO", QStringLiteral("Modo")),
                               coluna("NOME_DEST", QStringLiteral("Destinatário")),
                               coluna("VALOR_TOTAL", QStringLiteral("Valor Total")),
                               coluna("PROTOCOLO", QStringLiteral("Protocolo")),
                               coluna("CHAVE_ACESSO", QStringLiteral("Chave Acesso"))});
    static_cast<QVBoxLayout*>(aba->layout())->addWidget(cxGridDBTVNFe, 1);
}

// The exit for an empty list comes before the parameters are reloaded and the service is
// consulted, so a note that is not listed costs no status query.
bool PaginaNFe::abrir(int id_nota_fiscal)
{
    IMolduraManager& m = moldura();
    m.exibirBotao(BotaoManager::ExportaRomaneio, false);
    m.exibirBotao(BotaoManager::Selecao, false);
    m.exibirBotao(BotaoManager::Comprovante, true);
    V_ExistGuiaRecolhimento = 0;
    Q_NFe->close();
    // Later reopenings set no parameter of their own and read this same note again.
    Q_NFe->paramByName(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
    Q_NFe->open();
    if (Q_NFe->isEmpty()) {
        ui::warning(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
        return false;
    }
    // The contingency reasons are themselves a parameter, so the reload has to come before they
    // are read.
    m.recarregarParametros();
    m.carregarMotivosContingencia(m.parametros().fieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).asString());
    ::consultarStatusServicoNFe(m_spdNFe, m);
    m.setGroupBoxMotivoContingenciaVisivel(m_spdNFe.ModoOperacao() != kit::ModoNFe::moNormal);
    m.setLblAmbiente(m_spdNFe.ambiente() == kit::Ambiente::Producao ? QStringLiteral("Produção")
                                                                    : QStringLiteral("Homologação"));
    m.definirDocumentoImpresso(QStringLiteral("DANFE"));
    return true;
}

void PaginaNFe::aoFechar()
{
    V_ExistGuiaRecolhimento = 0;
}

// A closed or empty page answers a default TNFe. Otherwise the id comes from the page's row and
// both status texts from the fresh read.
TNFe PaginaNFe::resultadoNFe() const
{
    TNFe nota;
    if (!Q_NFe->active() || Q_NFe->isEmpty())
        return nota;
    Q_NFe->first();
    nota.id_nota = int(Q_NFe->fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asInteger());
    // What the authority made of the note: read again, the operations wrote it on the database.
    db::Query atual;
    atual.setSqlText(sql_nfe::nfe());
    atual.paramByName(QStringLiteral("id_nota_fiscal")).setAsInteger(nota.id_nota);
    atual.open();
    // If the fresh read finds no row, the page's own row serves instead. The cast gives both
    // branches the common base type, so the reference binds to one of the two live datasets
    // without a copy.
    const db::DataSet& fonte = atual.isEmpty() ? static_cast<const db::DataSet&>(*Q_NFe) : atual;
    nota.situacao = fonte.fieldByName(QStringLiteral("SITUACAO")).asString();
    nota.descricao_situacao = fonte.fieldByName(QStringLiteral("SITUACAO_NOTA")).asString();
    return nota;
}

db::DataSet* PaginaNFe::queryPrincipal() const
{
    return Q_NFe;
}

QAbstractItemView* PaginaNFe::grade() const
{
    return cxGridDBTVNFe;
}

// The list holds one id, or none when the query is closed or empty; the selection is then still
// run, with an empty list.
db::Query* PaginaNFe::selecionar()
{
    QList<double> ids;
    if (Q_NFe->active() && !Q_NFe->isEmpty())
        ids.append(Q_NFe->fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat());
    return selecao->selecionar(ids);
}

bool PaginaNFe::verificaSelecaoEnvio(const QString& operacao)
{
    const IComboModo& modos = moldura().listaModos();
    return selecao->verificaSelecaoEnvio(operacao, formaEmissaoNFe(modos.currentIndex(),
                                                                   modos.itemText(modos.currentIndex())),
                                         moldura().motivoContingencia());
}

// The callbacks capture the page, so the object returned must not outlive it. They read the mode
// list when called, not when built, and so follow a mode changed in between.
OperacoesNFe PaginaNFe::operacoes()
{
    OperacoesNFe::Pagina pagina;
    pagina.selecionar = [this] { return selecionar(); };
    pagina.verificaSelecaoEnvio = [this](const QString& operacao) { return verificaSelecaoEnvio(operacao); };
    pagina.formaEmissao = [this] { return formaEmissaoNFe(moldura().listaModos().currentIndex(), moldura().listaModos().itemText(moldura().listaModos().currentIndex())); };
    pagina.dono = aba() ? aba()->window() : nullptr;
    return OperacoesNFe(moldura(), m_spdNFe, pagina);
}

// Differs from resolver in its selecionar callback, which only reopens the selection query. Going
// through operacoes() would call the page's selecionar and replace the keys already selected with
// the page's single note.
void PaginaNFe::resolverNotasSelecionadas()
{
    OperacoesNFe::Pagina pagina;
    pagina.selecionar = [this] {
        selecao->Q_NFeSelecionada->close();
        selecao->Q_NFeSelecionada->open();
        return selecao->Q_NFeSelecionada;
    };
    pagina.verificaSelecaoEnvio = [this](const QString& operacao) { return verificaSelecaoEnvio(operacao); };
    pagina.formaEmissao = [this] {
        const IComboModo& modos = moldura().listaModos();
        return formaEmissaoNFe(modos.currentIndex(), modos.itemText(modos.currentIndex()));
    };
    pagina.dono = aba() ? aba()->window() : nullptr;
    executarEReabrir([&] { OperacoesNFe(moldura(), m_spdNFe, pagina).resolver(); });
}

void PaginaNFe::executarEReabrir(const std::function<void()>& operacao)
{
    // A query that is not active is left closed, so an operation run before abrir does not open it
    // without its parameter.
    const auto reabrir = [this] {
        if (!Q_NFe->active())
            return;
        Q_NFe->close();
        Q_NFe->open();
    };
    executarEDepois(operacao, reabrir);
}

void PaginaNFe::enviar()
{
    executarEReabrir([this] { operacoes().enviar(); });
}

void PaginaNFe::resolver()
{
    executarEReabrir([this] { operacoes().resolver(); });
}

void PaginaNFe::cancelar()
{
    executarEReabrir([this] { operacoes().cancelar(); });
}

void PaginaNFe::reenviarEmail()
{
    operacoes().reenviarEmail();
}

void PaginaNFe::exportarXml()
{
    operacoes().exportarXml();
}

} // namespace edoc
