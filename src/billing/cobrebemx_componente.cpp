#include "billing/cobrebemx_componente.h"

#include "BolCobranca.h"
#include "frame/host_settings.h"
#include "impressao/slip_layout.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/core/private_temp.h"
#include "platform/desktop/ini_file.h"
#include "platform/desktop/shell.h"
#include "platform/report/output.h"
#include "platform/report/standard_pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

namespace billing::cobrebemx {

namespace {

const QString kLicencas = QStringLiteral("CobreBemX.ini");
const QString kCarnetReciboTopo = QStringLiteral("CarnetReciboTopo");
const QString kReciboPersonalizado = QStringLiteral("PadraoReciboPersonalizado");

// The bank's receipt is drawn at this resolution, and as wide as the slip's parts.
constexpr double kPontosPorMm = 200.0 / 25.4;
constexpr double kLarguraRecibo = 190.8;
// Characters of an instruction line that fit the instruction box.
constexpr int kLarguraInstrucao = 95;

[[noreturn]] void falha(const QString& mensagem)
{
    throw platform::Error(QStringLiteral("CobreBemX: ") + mensagem);
}

// "1234-5" as the code and its check digit; a text without "-" is a code without digit.
std::pair<QString, QString> codigoEDigito(const QVariant& valor)
{
    const QString texto = valor.toString().trimmed();
    const qsizetype traco = texto.lastIndexOf(u'-');
    if (traco < 0)
        return {texto, QString()};
    return {texto.left(traco).trimmed(), texto.mid(traco + 1).trimmed()};
}

// A date member ("dd/mm/yyyy"); null when not given. A text that is no date is refused by name.
QDateTime data(const DocumentoCobreBemX& d, Documento membro)
{
    const QString texto = d.texto(membro).trimmed();
    if (texto.isEmpty())
        return {};
    const QDate dia = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
    if (!dia.isValid())
        falha(QStringLiteral("%1 '%2' não é uma data no formato dd/mm/aaaa").arg(nome(membro), texto));
    return QDateTime(dia, QTime(0, 0));
}

// An amount member, to the engine's four decimal places; 0 when not given.
slip::Currency valor(const DocumentoCobreBemX& d, Documento membro)
{
    const QVariant v = d.valor(membro);
    if (!v.isValid() || v.toString().trimmed().isEmpty())
        return {};
    bool numero = false;
    const double quantia = v.toDouble(&numero);
    if (!numero || !std::isfinite(quantia))
        falha(QStringLiteral("%1 '%2' não é um valor").arg(nome(membro), v.toString()));
    return slip::Currency::fromUnits(std::llround(quantia * double(slip::Currency::UnitsPerWhole)));
}

QString reais(const slip::Currency& quantia)
{
    return platform::FormatSettings::instance().formatFloat(
        QStringLiteral("#,##0.00"), double(quantia.units()) / double(slip::Currency::UnitsPerWhole));
}

// A text cut into lines of the instruction box, at blanks where it can.
QStringList quebraLinhas(const QString& texto)
{
    QStringList linhas;
    for (QString resto : QString(texto).remove(u'\r').split(u'\n')) {
        resto = resto.trimmed();
        while (resto.size() > kLarguraInstrucao) {
            qsizetype corte = resto.lastIndexOf(u' ', kLarguraInstrucao);
            if (corte <= 0)
                corte = kLarguraInstrucao;
            linhas << resto.left(corte).trimmed();
            resto = resto.mid(corte).trimmed();
        }
        if (!resto.isEmpty())
            linhas << resto;
    }
    return linhas;
}

// The instruction lines the component writes itself (the fine; interest, discount and the rest come
// from the engine's own lines), then the cashier's instructions.
QStringList instrucoes(const DocumentoCobreBemX& d)
{
    QStringList linhas;
    const slip::Currency multa = valor(d, Documento::valorMultaAtraso);
    const slip::Currency percentualMulta = valor(d, Documento::PercentualMultaAtraso);
    if (multa > slip::Currency())
        linhas << QStringLiteral("Após o vencimento cobrar multa de R$ ") + reais(multa);
    else if (percentualMulta > slip::Currency())
        linhas << QStringLiteral("Após o vencimento cobrar multa de ") + reais(percentualMulta) + u'%';
    return linhas + quebraLinhas(d.texto(Documento::InstrucoesCaixa));
}

// The slip of one document: the account and its licence, the payer, the dates and amounts.
void preencheBoleto(slip::TBolTitulo& t, const ContaCorrenteCobreBemX& conta, const LicencaConta& licenca,
                    const DocumentoCobreBemX& d)
{
    slip::TBolCedente& cedente = t.Cedente;
    slip::TBolContaBancaria& banco = cedente.ContaBancaria;
    banco.Banco.setCodigo(licenca.banco);
    std::tie(banco.CodigoAgencia, banco.DigitoAgencia) = codigoEDigito(conta.valor(Conta::CodigoAgencia));
    std::tie(banco.NumeroConta, banco.DigitoConta) = codigoEDigito(conta.valor(Conta::NumeroContaCorrente));
    std::tie(cedente.CodigoCedente, cedente.DigitoCodigoCedente) =
        codigoEDigito(conta.valor(Conta::CodigoCedente));
    banco.PostoAgencia = licenca.posto;
    cedente.CodigoConvenio = licenca.convenio;
    cedente.CodigoEmpresaBanco = licenca.codigoEmpresaBanco;
    cedente.TipoInscricao = slip::TTipoInscricao::tiPessoaJuridica;
    cedente.Nome =
        !licenca.cedente.isEmpty() ? licenca.cedente : conta.valor(Conta::EmailFromNome).toString();
    cedente.RazaoSocial = cedente.Nome;
    cedente.NumeroCPFCGC = licenca.cnpj;
    t.Carteira = licenca.carteira;
    if (!licenca.localPagamento.isEmpty())
        t.LocalPagamento = licenca.localPagamento;

    t.NumeroDocumento = d.texto(Documento::NumeroDocumento);
    slip::TBolPessoa& sacado = t.Sacado;
    sacado.Nome = d.texto(Documento::NomeSacado);
    const QString cpf = d.texto(Documento::CPFSacado).trimmed();
    sacado.TipoInscricao =
        cpf.isEmpty() ? slip::TTipoInscricao::tiPessoaJuridica : slip::TTipoInscricao::tiPessoaFisica;
    sacado.NumeroCPFCGC = cpf.isEmpty() ? d.texto(Documento::CNPJSacado).trimmed() : cpf;
    sacado.Endereco.Rua = d.texto(Documento::EnderecoSacado);
    sacado.Endereco.Bairro = d.texto(Documento::BairroSacado);
    sacado.Endereco.Cidade = d.texto(Documento::CidadeSacado);
    sacado.Endereco.setEstado(d.texto(Documento::EstadoSacado).trimmed());
    sacado.Endereco.setCEP(d.texto(Documento::CepSacado).trimmed());

    t.DataDocumento = data(d, Documento::DataDocumento);
    t.DataProcessamento = data(d, Documento::DataProcessamento);
    t.DataVencimento = data(d, Documento::DataVencimento);
    t.ValorDocumento = valor(d, Documento::ValorDocumento);
    // Interest by the day, as an amount or as a percentage of the document's value.
    const slip::Currency juros = valor(d, Documento::ValorJurosDiaAtraso);
    const slip::Currency percentualJuros = valor(d, Documento::PercentualJurosDiaAtraso);
    t.ValorMoraJuros = juros > slip::Currency()
                           ? juros
                           : slip::Currency::fromUnits(std::llround(
                                 double(t.ValorDocumento.units()) * double(percentualJuros.units()) /
                                 double(slip::Currency::UnitsPerWhole) / 100.0));
    t.ValorDesconto = valor(d, Documento::ValorDesconto);
    t.ValorOutrosCreditos = valor(d, Documento::ValorOutrosAcrescimos);
    t.GeraObsevacaoPadraoVariaveis = 1;
    t.Instrucoes = instrucoes(d);

    // The nosso número with its check digit when the module says the component need not compute
    // it (longer than the mask): the digit given must be the bank's.
    QString nossoNumero = d.texto(Documento::NossoNumero).trimmed();
    const bool comDigito = !d.valor(Documento::CalculaDacNossoNumero).toBool() &&
                           nossoNumero.size() > licenca.digitosNossoNumero;
    if (comDigito) {
        const QString informado = nossoNumero.right(1);
        t.NossoNumero = nossoNumero.chopped(1);
        const QString digito = t.CalcularDigitoNossoNumero();
        if (digito != informado)
            falha(QStringLiteral("o dígito %1 do Nosso Número %2 não confere: o do banco é %3")
                      .arg(informado, t.NossoNumero, digito));
    } else {
        t.NossoNumero = nossoNumero;
    }
}

// The names the bank's receipt may use between "[[" and "]]": every member of the document and of
// the account by its last name, and the slip's own texts.
QHash<QString, QString> marcas(const ContaCorrenteCobreBemX& conta, const DocumentoCobreBemX& d,
                               slip::TBolTitulo& t)
{
    QHash<QString, QString> valores;
    const auto ultimoNome = [](const QString& membro) { return membro.mid(membro.lastIndexOf(u'.') + 1); };
    for (int m = 0; m <= int(Documento::CalculaDacNossoNumero); ++m)
        valores.insert(ultimoNome(nome(Documento(m))), d.texto(Documento(m)));
    for (const Conta m : {Conta::CodigoAgencia, Conta::NumeroContaCorrente, Conta::CodigoCedente})
        valores.insert(ultimoNome(nome(m)), conta.valor(m).toString());
    for (const Documento m :
         {Documento::ValorDocumento, Documento::ValorDesconto, Documento::ValorJurosDiaAtraso,
          Documento::valorMultaAtraso, Documento::ValorOutrosAcrescimos})
        valores.insert(ultimoNome(nome(m)), reais(valor(d, m)));
    valores.insert(QStringLiteral("Cedente"), t.Cedente.Nome);
    valores.insert(QStringLiteral("NossoNumero"), t.NossoNumero + u'-' + t.DigitoNossoNumero());
    valores.insert(QStringLiteral("LinhaDigitavel"), t.CodigoBarra().LinhaDigitavel());
    return valores;
}

QString preencheMarcas(QString html, const QHash<QString, QString>& valores)
{
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        html.replace(QStringLiteral("[[") + it.key() + QStringLiteral("]]"), it.value().toHtmlEscaped());
    return html;
}

// The bank's HTML as a document that loads nothing the HTML names (pictures, style sheets): only its
// text and layout are printed.
class HtmlDoRecibo : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// The bank's receipt drawn as a picture as wide as the slip's parts and at most `alturaMaxima`
// millimetres high.
QImage desenhaRecibo(const QString& html, double alturaMaxima)
{
    QImage folha(int(std::lround(kLarguraRecibo * kPontosPorMm)),
                 int(std::lround(alturaMaxima * kPontosPorMm)), QImage::Format_RGB32);
    const int pontosPorMetro = int(std::lround(kPontosPorMm * 1000));
    folha.setDotsPerMeterX(pontosPorMetro);
    folha.setDotsPerMeterY(pontosPorMetro);
    folha.fill(Qt::white);
    HtmlDoRecibo documento;
    documento.documentLayout()->setPaintDevice(&folha);
    documento.setDefaultFont(QFont(QStringLiteral("Arial"), 8));
    documento.setHtml(html);
    documento.setTextWidth(folha.width());
    const int altura = std::clamp(int(std::ceil(documento.size().height())), 1, folha.height());
    {
        QPainter pintor(&folha);
        documento.drawContents(&pintor, QRectF(0, 0, folha.width(), altura));
    }
    return folha.copy(0, 0, folha.width(), altura);
}

// The payer's receipt of the engine's layout replaced by the bank's, ending with the cutting line.
void reciboDoBanco(slip::SlipLayout& layout, const QString& html)
{
    slip::SlipBand& recibo = layout.QRSubDetail1;
    const QImage imagem = desenhaRecibo(html, recibo.height - 4);
    const double altura = imagem.height() / kPontosPorMm;
    recibo.items.clear();
    slip::SlipLayoutItem figura;
    figura.name = QStringLiteral("imgReciboPersonalizado");
    figura.kind = slip::SlipLayoutItem::Kind::Picture;
    figura.rect = QRectF(0, 1, kLarguraRecibo, altura);
    figura.picture = imagem;
    recibo.items.push_back(figura);
    for (double x = 0; x < kLarguraRecibo; x += 2.5) {
        slip::SlipLayoutItem corte;
        corte.kind = slip::SlipLayoutItem::Kind::Line;
        corte.rect =
            QRectF(QPointF(x, altura + 2.5), QPointF(std::min(x + 1.5, kLarguraRecibo), altura + 2.5));
        corte.lineWidth = 0.15;
        recibo.items.push_back(corte);
    }
    recibo.height = altura + 4;
    layout.indexItems();
}

// The pages to the system's default printer; without one, to a PDF the desktop opens. Answers the
// PDF's path, empty when printed.
QString imprime(const report::Document& paginas)
{
    if (report::printHandler() && !report::installedPrinters().isEmpty()) {
        report::printDocument(paginas);
        return {};
    }
    const QString base = QStringLiteral("BoletosCobreBemX") +
                         QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss"));
    QString caminho = platform::privateTempFile(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(caminho); ++n)
        caminho = platform::privateTempFile(base + u'_' + QString::number(n) + QStringLiteral(".pdf"));
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        falha(QStringLiteral("não foi possível gravar \"%1\": %2").arg(caminho, arquivo.errorString()));
    report::writeStandardPdf(paginas, arquivo);
    if (!arquivo.commit())
        falha(QStringLiteral("não foi possível gravar \"%1\": %2").arg(caminho, arquivo.errorString()));
    if (!desktop::shell().open(caminho))
        falha(QStringLiteral("não há impressora neste computador; os boletos foram gravados em \"%1\"")
                  .arg(caminho));
    return caminho;
}

} // namespace

LicencaConta LicencaConta::daConta(const QString& CodigoAgencia, const QString& NumeroContaCorrente)
{
    const QString arquivo = frame::configFile(kLicencas);
    const desktop::IniFile ini(arquivo);
    const QString secao =
        QStringLiteral("Conta ") + CodigoAgencia.trimmed() + u'/' + NumeroContaCorrente.trimmed();
    LicencaConta l;
    l.banco = ini.readString(secao, QStringLiteral("Banco"));
    if (l.banco.isEmpty())
        falha(
            QStringLiteral("a conta %1/%2 não tem licença nesta instalação (seção \"%3\" de %4, com o banco)")
                .arg(CodigoAgencia, NumeroContaCorrente, secao, arquivo));
    l.carteira = ini.readString(secao, QStringLiteral("Carteira"));
    l.convenio = ini.readString(secao, QStringLiteral("Convenio"));
    l.codigoEmpresaBanco = ini.readString(secao, QStringLiteral("CodigoEmpresaBanco"));
    l.posto = ini.readString(secao, QStringLiteral("Posto"));
    l.cedente = ini.readString(secao, QStringLiteral("Cedente"));
    l.cnpj = ini.readString(secao, QStringLiteral("CNPJ"));
    l.localPagamento = ini.readString(secao, QStringLiteral("LocalPagamento"));
    const QString digitos = ini.readString(secao, QStringLiteral("DigitosNossoNumero"));
    if (!digitos.isEmpty()) {
        bool numero = false;
        l.digitosNossoNumero = digitos.toInt(&numero);
        if (!numero || l.digitosNossoNumero < 1 || l.digitosNossoNumero > 25)
            falha(QStringLiteral("DigitosNossoNumero '%1' da seção \"%2\" de %3 não é um número de 1 a 25")
                      .arg(digitos, secao, arquivo));
    }
    return l;
}

void DocumentoCobreBemX::define(Documento membro, const QVariant& valor)
{
    m_valores.insert(int(membro), valor);
}

void DocumentoCobreBemX::AdicionaEnderecoEmailSacado(const QString& Nome, const QString& Endereco)
{
    Q_UNUSED(Nome);
    if (!Endereco.trimmed().isEmpty())
        m_enderecos << Endereco.trimmed();
}

void ContaCorrenteCobreBemX::define(Conta membro, const QVariant& valor)
{
    m_valores.insert(int(membro), valor);
}

LicencaConta ContaCorrenteCobreBemX::licenca() const
{
    return LicencaConta::daConta(valor(Conta::CodigoAgencia).toString(),
                                 valor(Conta::NumeroContaCorrente).toString());
}

QString ContaCorrenteCobreBemX::MascaraNossoNumero()
{
    return QString(licenca().digitosNossoNumero, u'9');
}

void ContaCorrenteCobreBemX::LimpaDocumentosCobranca()
{
    m_documentos.clear();
}

IDocumentoCobranca& ContaCorrenteCobreBemX::AdicionaDocumentoCobranca()
{
    return m_documentos.emplace_back();
}

report::Document ContaCorrenteCobreBemX::paginas(const LicencaConta& licenca) const
{
    const QString layoutBoleto = valor(Conta::LayoutBoleto).toString().trimmed();
    const bool personalizado = layoutBoleto == kReciboPersonalizado;
    if (!layoutBoleto.isEmpty() && !personalizado && layoutBoleto != kCarnetReciboTopo)
        falha(QStringLiteral("o layout de boleto \"%1\" não existe neste componente (\"%2\" ou \"%3\")")
                  .arg(layoutBoleto, kCarnetReciboTopo, kReciboPersonalizado));
    const QString html = valor(Conta::HTMLReciboPersonalizado).toString();

    report::Document saida(slip::slipPageLayout());
    saida.title = QStringLiteral("Boletos de Cobrança");
    for (const DocumentoCobreBemX& d : m_documentos) {
        // The component mails nothing and writes no remittance: a document that asks for either is
        // refused rather than printed as if it had been done.
        if (d.valor(Documento::EnviaEmail).toBool())
            falha(QStringLiteral("o envio do boleto por e-mail não está disponível neste componente"));
        if (d.valor(Documento::GravaRemessa).toBool())
            falha(QStringLiteral("a gravação de remessa não está disponível neste componente"));
        slip::TBolTitulo titulo;
        preencheBoleto(titulo, *this, licenca, d);
        const std::unique_ptr<slip::SlipLayout> layout = titulo.LayoutPreenchido();
        // "CarnetReciboTopo" is the engine's page as its bank lays it out: the payer's receipt on
        // top, the compensation slip under it.
        if (personalizado && !html.trimmed().isEmpty())
            reciboDoBanco(*layout, preencheMarcas(html, marcas(*this, d, titulo)));
        const report::Document boleto = layout->Prepare();
        for (int i = 0; i < boleto.pageCount(); ++i)
            saida.addPage() = boleto.page(i);
    }
    return saida;
}

void ContaCorrenteCobreBemX::ImprimeBoletosSemPreview()
{
    if (m_documentos.empty())
        return;
    const report::Document saida = paginas(licenca());
    m_arquivoSemImpressora = imprime(saida);
    for (DocumentoCobreBemX& d : m_documentos)
        d.define(Documento::Imprime, true);
}

} // namespace billing::cobrebemx
