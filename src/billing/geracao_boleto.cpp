#include "billing/geracao_boleto.h"

#include "BolCobranca.h"
#include "billing/boleto_titulo.h"
#include "billing/boletos_gerados.h"
#include "billing/campos.h"
#include "billing/impressao_boletos.h"
#include "billing/relatorio_duplicata.h"
#include "billing/sql_impressao_boleto.h"
#include "billing/transacao.h"
#include "billing/U_ValidacaoHomologacaoBoleto.h"
#include "edoc_core/gerenciador_servidor.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/core/private_temp.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/report.h"
#include "platform/ui/message_dialogs.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace billing {

using namespace campos;

// One run's arguments and what it gathers on its way.
struct GeracaoBoleto::Execucao
{
    QString Origem;
    QString Operacao;
    QString Justificativa;
    bool regerar = false;
    bool Enviar = false;
    ParametrosBoleto parametros;
    QStringList mensagens;
    // Per-title flags of the run (kept from one title to the next when the setting says nothing).
    bool listado = false;
    bool enviado = false;
    bool falhaEmail = false;
};

namespace {

db::Query* consulta(QObject* dono, const QString& nome, const QString& sql)
{
    auto* q = new db::Query(dono);
    q->setObjectName(nome);
    q->setSqlText(sql);
    return q;
}

} // namespace

GeracaoBoleto::GeracaoBoleto(QObject* parent)
    : QObject(parent), Q_Impressao_Boleto_Laser(
                           consulta(this, QStringLiteral("Q_Impressao_Boleto_Laser"), sql::boletoLaser())),
      Q_Impressao_Boleto_Avulsa_Laser(
          consulta(this, QStringLiteral("Q_Impressao_Boleto_Avulsa_Laser"), sql::boletoAvulso())),
      Q_Parametros(consulta(this, QStringLiteral("Q_Parametros"), sql::parametros())),
      Q_ParametrosFinanceiro(
          consulta(this, QStringLiteral("Q_ParametrosFinanceiro"), sql::parametrosFinanceiro())),
      Q_DadosCedente(consulta(this, QStringLiteral("Q_DadosCedente"), sql::dadosCedente())),
      Q_Observacao_Banco(consulta(this, QStringLiteral("Q_Observacao_Banco"), sql::observacaoBanco())),
      Q_AgenciaBoleto(consulta(this, QStringLiteral("Q_AgenciaBoleto"), sql::agenciaBoleto())),
      Q_Duplicata(consulta(this, QStringLiteral("Q_Duplicata"), sql::duplicata())),
      ppRpDuplicata(new report::Report(this)), m_boleto(std::make_unique<slip::TBolTitulo>())
{
    ppRpDuplicata->setObjectName(QStringLiteral("ppRpDuplicata"));
    ppRpDuplicata->setGenerator([this] { return relatorioDuplicatas(*Q_Duplicata); });
    sql_boleto_laser = Q_Impressao_Boleto_Laser->sqlText();
    sql_boleto_avulso = Q_Impressao_Boleto_Avulsa_Laser->sqlText();
    db::Query metodo;
    metodo.setSqlText(QStringLiteral("SELECT /*PRG# 9070*/ calculo_faturamento FROM merva.config_merva"));
    metodo.open();
    if (!metodo.isEmpty())
        Metodo_Faturamento = metodo.fields(0).asString();
    Calculo_Mora = BuscaConfiguracao(QStringLiteral("calculo_mora")).toString();
    Calculo_Multa = BuscaConfiguracao(QStringLiteral("calculo_multa")).toString();
}

GeracaoBoleto::~GeracaoBoleto() = default;

void GeracaoBoleto::parar(const QString& mensagem, const QString& textoDialogo) const
{
    if (ImpressaoBoletoPelaTelaTituloReceber)
        throw platform::Error(mensagem);
    ui::error(textoDialogo.isEmpty() ? mensagem : textoDialogo);
    throw platform::Abort();
}

void GeracaoBoleto::verificaMesclaPDF() const
{
    // The merge writes in the process's temporary folder; without it the run would end with nothing
    // to show.
    try {
        const QFileInfo pasta(platform::privateTempFolder());
        if (pasta.isDir() && pasta.isWritable())
            return;
    } catch (const platform::Error&) {
        // No temporary folder at all: the message below says what to do.
    }
    const QString mensagem = QStringLiteral("É necessário Registrar as Dlls PDFSplitMerge.DLL e pdfkit.dll! "
                                            "Por favor, contacte o Setor de T.I. ");
    if (ImpressaoBoletoPelaTelaTituloReceber)
        throw platform::Error(mensagem);
    ui::error(mensagem);
}

void GeracaoBoleto::abreParametros(double codigoEmpresa, double empresaLocal)
{
    Q_ParametrosFinanceiro->close();
    Q_ParametrosFinanceiro->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    Q_ParametrosFinanceiro->open();
    Q_Parametros->close();
    Q_Parametros->paramByName(QStringLiteral("codigo_empresa")).setAsFloat(codigoEmpresa);
    Q_Parametros->open();
    Q_DadosCedente->close();
    Q_DadosCedente->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresaLocal);
    Q_DadosCedente->open();
}

ParametrosBoleto GeracaoBoleto::parametrosBoleto(int OpcaoValor) const
{
    ParametrosBoleto p;
    p.Metodo_Faturamento = Metodo_Faturamento;
    p.Calculo_Mora = Calculo_Mora;
    p.OpcaoValor = OpcaoValor;
    if (!Q_DadosCedente->isEmpty()) {
        p.cedente = texto(*Q_DadosCedente, "CEDENTE");
        p.cgc = texto(*Q_DadosCedente, "CGC");
        p.endereco = texto(*Q_DadosCedente, "ENDERECO");
        p.cep = texto(*Q_DadosCedente, "CEP");
        p.bairro = texto(*Q_DadosCedente, "BAIRRO");
        p.cidade = texto(*Q_DadosCedente, "CIDADE");
        p.uf = texto(*Q_DadosCedente, "UF");
    }
    p.descontoAbatimentoBoleto =
        !Q_Parametros->isEmpty() && campo(*Q_Parametros, "DESCONTO_ABATIMENTO_BOLETO").asInteger() == 1;
    if (!Q_ParametrosFinanceiro->isEmpty())
        p.imprimeComprovanteEntrega = campo(*Q_ParametrosFinanceiro, "IMPRIME_COMPROVANTE_ENTREGA").asInteger();
    return p;
}

bool GeracaoBoleto::GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel)
{
    QString origem = QStringLiteral("A");
    QString operacao = QStringLiteral("N");
    if (Operacao == TOperacaoBoleto::opVisualizar) {
        operacao = QStringLiteral("I");
        const IGerenciadorServidor* gerenciador = gerenciadorServidor();
        if (gerenciador && gerenciador->isShowing() && gerenciador->paginaNFSeVisivel())
            origem = QStringLiteral("M");
    }
    return GerarBoleto(origem, operacao, 0, QDate::currentDate(), QString(), false, Enviar,
                       SomenteLinhaDigitavel);
}

bool GeracaoBoleto::GerarBoleto(const QString& Origem, const QString& Operacao, int OpcaoValor,
                                const QDate& DataBase, const QString& Justificativa, bool regerar,
                                bool Enviar, bool SomenteLinhaDigitavel)
{
    Execucao e;
    e.Origem = Origem;
    e.Operacao = Operacao;
    e.Justificativa = Justificativa;
    e.regerar = regerar;
    e.Enviar = Enviar;
    m_email.ImpressaoBoletoPelaTelaTituloReceber = ImpressaoBoletoPelaTelaTituloReceber;
    QStringList impressao;

    db::Query& q = *Q_Impressao_Boleto_Laser;
    q.close();
    q.clearSql();
    VDivergenciaHomologacao = false;
    const IGerenciadorServidor* gerenciador = gerenciadorServidor();
    const bool avulso = gerenciador && gerenciador->isShowing() &&
                        (gerenciador->paginaNFeVisivel() || gerenciador->paginaNFSeVisivel());
    q.setSqlText(avulso ? sql_boleto_avulso : sql_boleto_laser);
    Ativa_Desativa_BlocoSQL(q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    if (Origem == QLatin1String("A")) {
        Ativa_Desativa_BlocoSQL(q, {QStringLiteral("CRITERIO-01")}, true);
        q.addSql(QStringLiteral(" ORDER BY t.nota_saida, t.sequencial_titulo_receber "));
    } else {
        Ativa_Desativa_BlocoSQL(q, {QStringLiteral("CRITERIO-00")}, true);
        q.addSql(QStringLiteral(" ORDER BY t.sequencial_titulo_receber "));
    }
    q.paramByName(QStringLiteral("DATA_BASE")).setAsDate(DataBase);
    q.paramByName(QStringLiteral("OPCAO_VALOR")).setAsInteger(OpcaoValor);
    q.open();
    q.first();

    if (q.isEmpty())
        parar(QStringLiteral("Não há boletos a serem impressos!"));
    if (texto(q, "SUPPLIER_CODIGO_AUTORIZACAO").trimmed().isEmpty()) {
        if (campo(q, "CODIGO_BANCO").isNull())
            parar(QStringLiteral("O título referente a nota ") + texto(q, "NOTA_SAIDA") +
                  QStringLiteral(" não esta relacionado a nenhum banco!"));
        if (campo(q, "CONTA_CORRENTE_DEFAULT").isNull())
            parar(QStringLiteral(
                "Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!"));
    }
    verificaMesclaPDF();
    abreParametros(numero(q, "CODIGO_EMPRESA"), numero(q, "EMPRESA_LOCAL"));
    e.parametros = parametrosBoleto(OpcaoValor);

    for (q.first(); !q.eof(); q.next()) {
        const double sequencial = numero(q, "SEQUENCIAL_TITULO_RECEBER");
        if (texto(q, "SITUACAO_APROVACAO") != QLatin1String("A") && !SomenteLinhaDigitavel)
            parar(QStringLiteral(
                "Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas "
                "de Saída não autorizada!"));

        if (Origem == QLatin1String("A") && Enviar &&
            campo(q, "NAO_EMITE_BOLETO_FATURAMENTO").asInteger() == 1) {
            e.listado = false;
            e.enviado = false;
        } else if (FEnviaBoletoApenasSeNaoExistir == 1) {
            e.listado = !ExisteBoletoGerado(sequencial);
            e.enviado = Enviar;
        } else if (FEnviaBoletoApenasSeNaoExistir == 0) {
            e.listado = true;
            e.enviado = Enviar;
        }

        V_DadosAgenciaBoleto.clear();
        V_PostoAgencia.clear();
        V_ObservacaoBoleto.clear();
        if (!texto(q, "SUPPLIER_CODIGO_AUTORIZACAO").trimmed().isEmpty())
            e.regerar = false;

        QString caminho;
        bool encontrado = false;
        if (!e.regerar) {
            caminho = carregarBoleto(sequencial);
            encontrado = !caminho.isEmpty();
            if (encontrado && Operacao == QLatin1String("N") &&
                !m_email.GerarNotificacaoEnvioBoleto(sequencial, caminho, e.enviado))
                e.falhaEmail = true;
        }
        if (e.regerar || !encontrado) {
            const TituloGerado gerado = geraBoleto(e, sequencial);
            caminho = gerado.caminho;
            if (gerado.deOutraEstacao) {
                // Another desktop made this slip (and queued its e-mail as it was asked to) while the
                // run went: it is the title's slip; this run only prints it, and not when it prints
                // new slips only.
                if (FEnviaBoletoApenasSeNaoExistir == 1)
                    e.listado = false;
                caminho = carregarBoleto(sequencial);
            }
        }
        if (e.listado && !caminho.isEmpty())
            impressao << caminho;
    }

    bool Result = !e.falhaEmail;
    // Any title that joined the list is printed, whatever the titles after it did.
    if (!impressao.isEmpty() && Faturamento == 0)
        Result = ImprimeBoletosGerados(impressao, Imprimir, ImpressaoBoletoPelaTelaTituloReceber) && Result;
    return Result;
}

GeracaoBoleto::TituloGerado GeracaoBoleto::geraBoleto(Execucao& e, double sequencial)
{
    AgenciaBoleto agencia;
    bool componente = false;
    TituloGerado gerado;
    try {
        executaAtomicamente([&] {
            // The title is claimed before anything is decided: a desktop generating it at the same
            // time waits here, then finds the slip this one stored.
            ReservaTitulo(sequencial);
            if (!e.regerar && ExisteBoletoGerado(sequencial)) {
                gerado.deOutraEstacao = true;
                return;
            }
            componente = !numeraTitulo(agencia);
            if (!componente)
                gerado.caminho = gravaBoleto(e, agencia);
        });
    } catch (...) {
        m_avisosFaixa.clear(); // the number they speak of was given back
        if (VDivergenciaHomologacao)
            mostraDivergencias();
        throw;
    }
    mostraAvisosFaixa();
    // A component-account title joins neither storage nor the merged file; the titles after it follow.
    if (componente)
        imprimeNoComponente(agencia);
    return gerado;
}

QString GeracaoBoleto::gravaBoleto(Execucao& e, const AgenciaBoleto& agencia)
{
    const db::Query& q = *Q_Impressao_Boleto_Laser;
    const BoletoPreenchido preenchido = preencheBoleto(e.parametros, agencia);
    V_PostoAgencia = preenchido.V_PostoAgencia;
    V_DadosAgenciaBoleto = preenchido.V_DadosAgenciaBoleto;
    V_ObservacaoBoleto = preenchido.V_ObservacaoBoleto;
    slip::TBolTitulo& boleto = *m_boleto;

    BoletoGravado gravado;
    gravado.LinhaDigitavel = boleto.CodigoBarra().LinhaDigitavel();
    gravado.LocalPagamento = boleto.LocalPagamento.left(70);
    gravado.linhasInstrucao = LinhasInstrucao(preenchido.observacao, boleto.Instrucoes);

    VDivergenciaHomologacao = false;
    if (ImpressaoBoletoPelaTelaTituloReceber)
        ValidaHomologacaoBoleto();

    gravado.Caminho = boleto.GerarPDF(QStringLiteral("X"), e.Origem, e.mensagens);
    gravado.Origem = e.Origem;
    gravado.Mensagem = e.mensagens;
    gravado.Justificativa = e.Justificativa;
    gravado.Valor = numero(q, "VALOR");
    gravado.SequencialTitulo = Seq_Titulo;
    try {
        GravaBoletoGerado(gravado, ID_SERASA_PEFIN_ITEM);
        if (!m_email.GerarNotificacaoEnvioBoleto(Seq_Titulo, gravado.Caminho, e.enviado))
            e.falhaEmail = true;
    } catch (...) {
        // The title's transaction gives its number back: no file may show a slip with it.
        QFile::remove(gravado.Caminho);
        throw;
    }
    return gravado.Caminho;
}

bool GeracaoBoleto::numeraTitulo(AgenciaBoleto& agencia)
{
    const db::Query& q = *Q_Impressao_Boleto_Laser;
    Seq_Titulo = numero(q, "SEQUENCIAL_TITULO_RECEBER");
    Codigo_Banco = numero(q, "CODIGO_BANCO");
    Banco_Correspondente = campo(q, "BANCO_CORRESPONDENTE").value();
    conta_correspondente = campo(q, "SEQ_CONTA_CORRESPONDENTE").value();

    Q_AgenciaBoleto->close();
    Q_AgenciaBoleto->paramByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .setValue(campo(q, "SEQ_CONTA_CORRENTE_DEFAULT").value());
    Q_AgenciaBoleto->paramByName(QStringLiteral("SEQ_CONTA_CORRESPONDENTE")).setValue(conta_correspondente);
    Q_AgenciaBoleto->open();
    agencia = {};
    if (!Q_AgenciaBoleto->isEmpty()) {
        const db::Query& a = *Q_AgenciaBoleto;
        agencia = {texto(a, "CODIGO_AGENCIA"),
                   texto(a, "DIGITO_AGENCIA"),
                   texto(a, "POSTO_AGENCIA"),
                   texto(a, "CODIGO_AGENCIA_CORRESPONDENTE"),
                   texto(a, "DIGITO_AGENCIA_CORRESPONDENTE"),
                   texto(a, "NUMERO_CONTA_CORRESPONDENTE"),
                   texto(a, "DIGITO_CONTA_CORRESPONDENTE")};
    }
    Q_AgenciaBoleto->close();

    GeraNossoNumero(Seq_Titulo);
    NumeroBoletoTitulo =
        BuscaValorCampo(QStringLiteral("MERVA_FIN.TITULO_RECEBER"), QStringLiteral("NUMERO_TITULO_BANCO"),
                        QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), QString(), Seq_Titulo)
            .toString();

    const bool correspondente = !Banco_Correspondente.isNull();
    banco_NN = correspondente ? Banco_Correspondente.toDouble() : Codigo_Banco;
    sequencial_conta =
        correspondente ? conta_correspondente.toDouble() : numero(q, "SEQ_CONTA_CORRENTE_DEFAULT");
    billing::VerificaFaixaNossoNumero(banco_NN, sequencial_conta, [this](const QString& m, const QVariant& conta) {
        m_avisosFaixa.emplace_back(m, conta);
    });
    return campo(q, "UTILIZA_COBREBEMX").asInteger() != 1;
}

void GeracaoBoleto::imprimeNoComponente(const AgenciaBoleto& agencia)
{
    QString numeroComponente = NumeroBoletoTitulo;
    if (int(Codigo_Banco) == 104)
        numeroComponente.remove(0, 1);
    ImprimeBoletoCobreBemX(agencia, numeroComponente);
}

void GeracaoBoleto::mostraAvisosFaixa()
{
    const auto avisos = std::exchange(m_avisosFaixa, {});
    if (exibeMensagemNossoNumero)
        for (const auto& [mensagem, conta] : avisos)
            exibeMensagemNossoNumero(mensagem, conta);
}

ObservacaoBanco GeracaoBoleto::leObservacao()
{
    const db::Query& q = *Q_Impressao_Boleto_Laser;
    const QVariant bancoObservacao =
        texto(q, "BANCO_CORRESPONDENTE").isEmpty() ? campo(q, "CODIGO_BANCO").value() : Banco_Correspondente;
    Q_Observacao_Banco->close();
    Q_Observacao_Banco->paramByName(QStringLiteral("BANCO")).setValue(bancoObservacao);
    Q_Observacao_Banco->paramByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .setValue(campo(q, "SEQ_CONTA_CORRENTE_DEFAULT").value());
    Q_Observacao_Banco->open();
    ObservacaoBanco observacao;
    if (!Q_Observacao_Banco->isEmpty()) {
        observacao.observacao = campo(*Q_Observacao_Banco, "OBSERVACAO_BOLETO").value();
        observacao.gerarObsPadraoVariaveis =
            int(campo(*Q_Observacao_Banco, "GERAR_OBS_PADRAO_VARIAVEIS").asInteger());
    }
    Q_Observacao_Banco->close();
    return observacao;
}

RelacoesTitulo GeracaoBoleto::leRelacoes() const
{
    db::Query r;
    r.setSqlText(sql::relacoesTitulo());
    r.paramByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(Seq_Titulo);
    r.open();
    if (r.isEmpty())
        return {};
    return {texto(r, "NOTA_SAIDA"), texto(r, "NUMERO_PEDIDO")};
}

BoletoPreenchido GeracaoBoleto::preencheBoleto(const ParametrosBoleto& parametros, const AgenciaBoleto& agencia)
{
    // Each title starts from the slip's design values: nothing of the title before it stays on it.
    m_boleto = std::make_unique<slip::TBolTitulo>();
    const ObservacaoBanco observacao = leObservacao();
    return PreencheBoleto(*m_boleto, *Q_Impressao_Boleto_Laser, parametros, agencia, observacao, leRelacoes(),
                          NumeroBoletoTitulo, QDateTime::currentDateTime());
}

ChaveDivergencia GeracaoBoleto::auditaHomologacao()
{
    m_auditoria = std::make_unique<ValidacaoHomologacaoBoleto>();
    return m_auditoria->ValidaHomologacaoBoleto({*Q_Impressao_Boleto_Laser, *Q_ParametrosFinanceiro, *Q_Parametros,
                                                 V_DadosAgenciaBoleto, V_PostoAgencia, V_ObservacaoBoleto});
}

void GeracaoBoleto::ValidaHomologacaoBoleto()
{
    const ChaveDivergencia chave = auditaHomologacao();
    if (chave.titulo == 0 || !ExisteDivergenciaHomologacao(chave))
        return;
    // The title gets no slip; those before it keep theirs. The divergences are shown once the
    // title's transaction is undone (mostraDivergencias).
    VDivergenciaHomologacao = true;
    parar(QStringLiteral(
        "Chave inválida! Não é possível gerar o boleto porque a parametrização homologada foi alterada!"));
}

void GeracaoBoleto::mostraDivergencias()
{
    // The title's transaction took the audit's rows with it: they are written again, on their own,
    // for the preview and for whoever looks at the account later.
    const ChaveDivergencia chave = m_auditoria ? m_auditoria->RegravaDivergencias() : ChaveDivergencia{};
    if (exibeDivergenciasHomologacao)
        exibeDivergenciasHomologacao(chave);
}

bool GeracaoBoleto::ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar)
{
    try {
        const QString caminho = carregarBoleto(SequencialTitulo);
        if (caminho.isEmpty())
            return false;
        return Visualizar ? AbreArquivo(caminho) : ImprimeArquivo(caminho);
    } catch (const std::exception&) {
        return false;
    }
}

void GeracaoBoleto::GeraNossoNumero(double SequencialTitulo)
{
    executaAtomicamente([SequencialTitulo] {
        db::Query bloco;
        bloco.setSqlText(QStringLiteral("BEGIN merva_fin.pkg_titulo_receber.geranossonumero("
                                        ":p_sequencial_titulo_receber); END;"));
        bloco.paramByName(QStringLiteral("p_sequencial_titulo_receber")).setAsFloat(SequencialTitulo);
        bloco.execSql();
    });
}

bool GeracaoBoleto::VerificaFaixaNossoNumero(const QVariant& banco, const QVariant& sequencialConta)
{
    return billing::VerificaFaixaNossoNumero(banco, sequencialConta, exibeMensagemNossoNumero);
}

bool GeracaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar)
{
    m_email.ImpressaoBoletoPelaTelaTituloReceber = ImpressaoBoletoPelaTelaTituloReceber;
    return m_email.GerarNotificacaoEnvioBoleto(SequencialTitulo, Caminho, Enviar);
}

bool GeracaoBoleto::abrirDuplicatas()
{
    Q_Duplicata->close();
    Q_Duplicata->open();
    return !Q_Duplicata->isEmpty();
}

void GeracaoBoleto::fecharConsultas()
{
    for (db::Query* q : findChildren<db::Query*>())
        q->close();
}

} // namespace billing
