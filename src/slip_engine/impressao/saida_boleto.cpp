// A filled slip as output: the preview, the printer, a PDF file in the temporary folder and pictures.

#include "BolCobranca.h"
#include "impressao/BolBoleto021.h"
#include "impressao/BolBoleto104.h"
#include "impressao/BolBoleto5.h"
#include "impressao/BolBoleto5SemRegistro.h"
#include "impressao/visualizacao_boleto.h"
#include "platform/core/error.h"
#include "platform/core/private_temp.h"
#include "platform/core/format_settings.h"
#include "platform/report/output.h"
#include "platform/report/standard_pdf.h"
#include "slip_clock.h"
#include "slip_error.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryFile>
#include <atomic>
#include <filesystem>
#include <memory>

namespace slip {

namespace {

std::atomic<VisualizacaoBoleto*> visualizacaoInstalada{nullptr};

// The installed preview; a program without screens has none, and says so before any work is done.
VisualizacaoBoleto& visualizacaoExigida()
{
    VisualizacaoBoleto* visualizacao = visualizacaoInstalada.load();
    if (visualizacao == nullptr)
        throw SlipError(QStringLiteral("Visualização do boleto: não há tela de visualização neste programa"));
    return *visualizacao;
}

// Characters a file name cannot carry, as the module's file-name routine replaces them.
QString semSeparadores(QString texto)
{
    static const QString proibidos = QStringLiteral("\"*/:<>?\\|");
    for (QChar& c : texto)
        if (proibidos.contains(c) || c.unicode() < 0x20)
            c = u'-';
    return texto;
}

// Takes the first free name of the series "name.pdf", "name_2.pdf", ... by creating it, so that two
// slips written in the same second, in this process or another, never share a file.
QString reservarArquivo(const QString& pasta, const QString& nome)
{
    const QString base = nome.chopped(4);
    for (int n = 1; n < 1000; ++n) {
        const QString caminho =
            pasta + (n == 1 ? nome : base + u'_' + QString::number(n) + QStringLiteral(".pdf"));
        QFile arquivo(caminho);
        if (arquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return caminho;
        if (!arquivo.exists())
            throw SlipError(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                                .arg(caminho, arquivo.errorString()));
    }
    throw SlipError(QStringLiteral("Não foi possível criar um arquivo para o boleto em \"%1\"").arg(pasta));
}

} // namespace

std::unique_ptr<SlipLayout> TBolTitulo::LayoutPreenchido()
{
    const QString banco = Cedente.ContaBancaria.Banco.Codigo();
    if (banco == u"399" && CobrancaRegistrada == 0) {
        auto layout = std::make_unique<TBoletoSemRegistro>();
        PrepararBoletoSemRegistro(*layout);
        return layout;
    }
    if (banco == u"104") {
        auto layout = std::make_unique<TBoleto104>();
        PrepararBoleto104(*layout);
        return layout;
    }
    if (banco == u"021") {
        auto layout = std::make_unique<TBoleto021>();
        PrepararBoleto021(*layout);
        return layout;
    }
    auto layout = std::make_unique<TBoleto>();
    PrepararBoleto(*layout);
    return layout;
}

void definirVisualizacaoBoleto(VisualizacaoBoleto* visualizacao)
{
    visualizacaoInstalada.store(visualizacao);
}

VisualizacaoBoleto* visualizacaoBoleto()
{
    return visualizacaoInstalada.load();
}

void TBolTitulo::Visualizar()
{
    VisualizacaoBoleto& visualizacao = visualizacaoExigida();
    const std::unique_ptr<SlipLayout> layout = LayoutPreenchido();
    visualizacao.visualizar(layout->Prepare());
}

void TBolTitulo::Imprimir()
{
    const std::unique_ptr<SlipLayout> layout = LayoutPreenchido();
    report::printDocument(layout->Prepare());
}

QString TBolTitulo::NomeArquivoPDF() const
{
    const platform::FormatSettings& formatos = platform::FormatSettings::instance();
    const QDateTime agora = dataHoraAtual();
    const QString momento =
        agora.date().toString(QStringLiteral("dd/MM/yyyy")) + u' ' +
        agora.time().toString(platform::delphiToQtDateTimePattern(formatos.longTimeFormat));
    QString digitos;
    for (const QChar c : momento)
        if (c.isDigit())
            digitos += c;
    return QStringLiteral("Tit") + semSeparadores(NossoNumero) + semSeparadores(NumeroDocumento) + digitos +
           QStringLiteral(".pdf");
}

void TBolTitulo::SelecionarImpressoraPDF(SlipLayout& ARelatorio)
{
    for (const QString& impressora : report::installedPrinters()) {
        if (impressora.contains(QStringLiteral("PDF"), Qt::CaseInsensitive)) {
            ARelatorio.PrinterName = impressora;
            return;
        }
    }
}

report::Document TBolTitulo::SalvarRelatorioPDF(SlipLayout& ARelatorio, const QString& AArquivo,
                                                const QString& AOrigemGeracao)
{
    if (AOrigemGeracao != u"A")
        SelecionarImpressoraPDF(ARelatorio);
    report::Document documento = ARelatorio.Prepare();
    // Written beside and put in place whole: a failure never leaves part of a file. A temporary
    // file needs no flush to the disk.
    const auto falha = [&AArquivo](const QString& causa) {
        return SlipError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(AArquivo, causa));
    };
    QTemporaryFile parcial(AArquivo + QStringLiteral(".XXXXXX"));
    if (!parcial.open())
        throw falha(parcial.errorString());
    try {
        report::writeStandardPdf(documento, parcial);
    } catch (const platform::Error& erro) {
        throw falha(erro.message());
    }
    parcial.close();
    std::error_code erro;
    std::filesystem::rename(QFile::encodeName(parcial.fileName()).toStdString(),
                            QFile::encodeName(AArquivo).toStdString(), erro);
    if (erro)
        throw falha(QString::fromStdString(erro.message()));
    parcial.setAutoRemove(false);
    return documento;
}

QString TBolTitulo::GerarPDF(const QString& Operacao, const QString& OrigemGeracao,
                             QStringList& MensagemInstrucao)
{
    VisualizacaoBoleto* visualizacao = Operacao.startsWith(u'V') ? &visualizacaoExigida() : nullptr;
    // A slip's failures are the slip engine's: a process folder that cannot be made says so as one.
    QString pasta;
    try {
        pasta = platform::privateTempFolder() + QDir::separator();
    } catch (const platform::Error& e) {
        throw SlipError(e.message());
    }
    const QString nome = NomeArquivoPDF();
    const std::unique_ptr<SlipLayout> layout = LayoutPreenchido();
    MensagemInstrucao.clear();
    MensagemInstrucao << layout->item(QStringLiteral("txtInstrucoes")).lines();

    const QString caminho = reservarArquivo(pasta, nome);
    report::Document documento;
    try {
        documento = SalvarRelatorioPDF(*layout, caminho, OrigemGeracao);
    } catch (...) {
        QFile::remove(caminho);
        throw;
    }
    if (Operacao.startsWith(u'I'))
        report::printDocument(documento);
    else if (visualizacao != nullptr)
        visualizacao->visualizar(documento);
    return caminho;
}

QImage TBolTitulo::ImagemBoleto()
{
    TBoleto layout;
    PrepararBoleto(layout);
    const report::Document documento = layout.Prepare();
    // At 96 dots per inch, the page of 794 x 1123 pixels whose compensation slip
    // ImagemFichaCompensacao cuts out.
    const QSizeF pagina = documento.pageSize();
    QImage imagem(qRound(pagina.width() / MmPorUnidade), qRound(pagina.height() / MmPorUnidade),
                  QImage::Format_RGB32);
    const int pontosPorMetro = qRound(96 / 0.0254);
    imagem.setDotsPerMeterX(pontosPorMetro);
    imagem.setDotsPerMeterY(pontosPorMetro);
    imagem.fill(Qt::white);
    {
        QPainter pintor(&imagem);
        documento.page(0).paint(pintor);
    }
    return imagem.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::AvoidDither);
}

QImage TBolTitulo::ImagemFichaCompensacao()
{
    const QImage boleto = ImagemBoleto();
    const int w = boleto.width();
    const int h = boleto.height();
    return boleto.copy(QRect(QPoint(35, 720), QPoint(762, h - 1)))
        .scaled(w, h - 719, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace slip
